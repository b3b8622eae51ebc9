// Placeholder until this library's first real sources land.
namespace webpane { const char* libraryName() { return "webpane"; } }
