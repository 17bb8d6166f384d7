// The floor of starting and ending a console program as the check is built:
// the same runtime, the same wide entry, and nothing to do. The check in a
// folder where it has nothing to read is measured against it.

int wmain() {
    return 0;
}
