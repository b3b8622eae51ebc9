#include "app/core/appinfo.h"
