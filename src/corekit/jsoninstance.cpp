#include "corekit/json.h"

// The one home of the JSON type's members; json.h declares them extern for every other file.
template class nlohmann::basic_json<nlohmann::ordered_map>;
