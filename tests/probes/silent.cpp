// Writes nothing at all: however standard output is set up, the check at
// exit has nothing to report.
int main()
{
    return 0;
}
