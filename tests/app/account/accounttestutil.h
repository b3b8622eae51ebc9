#pragma once

#include "corekit/json.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <QString>
#include <memory>

namespace accounttest {

// A private home and a fresh settings store for one test.
struct StoreFixture {
    testkit::ScopedTestDirs dirs;
    StoreFixture() { corekit::LocalStorageUtil::init(dirs.supportDir()); }
};

inline ordered_json js(const char* text) { return ordered_json::parse(text); }

// A user JSON with the given membership part spliced in.
inline ordered_json user(const char* extra = "{}")
{
    ordered_json u = js(R"({"id":1001,"nick":"tester","avatar":"http://a/1.png","token":"tok-1001",
                           "session":"sess-1","vip_level":2,"location":" Shanghai "})");
    const ordered_json more = js(extra);
    for (auto it = more.begin(); it != more.end(); ++it)
        u[it.key()] = it.value();
    return u;
}

} // namespace accounttest
