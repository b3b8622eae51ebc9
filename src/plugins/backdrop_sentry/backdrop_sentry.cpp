// Wallpaper-change watcher plug-in; its entry point comes with the wallpaper work.
extern "C" const char* backdrop_sentry_name() { return "backdrop_sentry"; }
