// Keeps the service library non-empty before its first source lands.
namespace tally::service {
int anchor() { return 0; }
}
