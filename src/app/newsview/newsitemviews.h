#pragma once

// The flash rows' views, by part.
#include "app/newsview/newsarticleviews.h"
#include "app/newsview/newscalendarview.h"
#include "app/newsview/newsremarkviews.h"
#include "app/newsview/newsrowlooks.h"
#include "app/newsview/newstextviews.h"
#include "app/newsview/subwindowappearance.h"
