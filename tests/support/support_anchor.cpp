// Keeps the test support library non-empty before its first source lands.
namespace tally::testsupport {
int anchor() { return 0; }
}
