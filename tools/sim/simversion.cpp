// Placeholder until the simulator's services land.
namespace sim { const char* simName() { return "quvio-sim"; } }
