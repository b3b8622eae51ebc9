// Wallpaper restore program logic; filled in by the restore work.
namespace reverto { const char* programName() { return "reverto"; } }
