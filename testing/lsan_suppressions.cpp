// Built into the programs only when they are built with the sanitizers.
// fontconfig keeps what it has read of its own configuration files for the
// life of the process (Pango asks it for the label sheets' font); that is no
// leak of ours, and LeakSanitizer is told so here rather than through an
// environment variable every run would have to set.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// And the count of what it left unsaid stays out of the programs' output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
