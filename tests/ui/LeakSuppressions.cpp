// The font library keeps a cache for the whole run that the leak checker
// reports at exit; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
