// Placeholder until this library's first real sources land.
namespace platform { const char* libraryName() { return "platform"; } }
