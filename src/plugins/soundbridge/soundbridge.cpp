// Audio plug-in stub; its entry point comes with the plug-in work.
extern "C" const char* soundbridge_name() { return "soundbridge"; }
