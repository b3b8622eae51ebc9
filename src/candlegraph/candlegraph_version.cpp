// Placeholder until this library's first real sources land.
namespace candlegraph { const char* libraryName() { return "candlegraph"; } }
