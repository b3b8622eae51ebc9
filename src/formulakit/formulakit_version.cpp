// Placeholder until this library's first real sources land.
namespace formulakit { const char* libraryName() { return "formulakit"; } }
