// GLib and GIO come from Debian uninstrumented: ThreadSanitizer cannot see the
// futex-based locks of their main contexts and D-Bus worker, and reports what
// they guard as races.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n";
}
