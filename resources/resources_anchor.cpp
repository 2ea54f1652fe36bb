// Keeps the resource library non-empty before any resource file exists.
namespace tally::resources {
int anchor() { return 0; }
}
