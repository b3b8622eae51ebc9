// The JSON files the app reads (settings, usage queue, preferences, the emulated registry,
// hand-off files) through the one parse entry, with the file limits and the network ones.
// A parsed value must survive its own dump and a parse of it; a registry document that
// parses must serialize to one that parses again; field reads never trap; a text read in
// place is its own dump.
#include "fuzzsupport.h"

#include "corekit/json.h"
#include "corekit/jsonfields.h"
#include "corekit/jsonflat.h"
#include "platform/registrydocument.h"

#include <cstdlib>

namespace {

void readFields(const ordered_json& j)
{
    if (!j.is_object())
        return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const char* key = it.key().c_str();
        (void)corekit::jsonfield::stringOf(j, key);
        (void)corekit::jsonfield::intOf(j, key);
        (void)corekit::jsonfield::numberOf(j, key);
        (void)corekit::jsonfield::boolOf(j, key);
    }
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

std::vector<QByteArray> fuzzsupport::seeds()
{
    // The shapes of the stored files as the tests under tests/corekit and tests/platform
    // write them.
    return {
        R"({"bNewsStack":true,"appVoicePlay":true,"voiceBroadcastOrder":0,"strFontSize":14,"quvio_token":"sealed:v1:AAAA"})",
        R"({"track_event_cache":[{"uid":"u1","event":"1","page":"快讯","opt":"停留时长","pt":12.5,"ts":1709256605}]})",
        R"({"spMarketChartConfig":"{\"a\":1}","spTradeTime":"[]","spDebugFlashTestServer":false})",
        R"({"version":1,"keys":{"HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop":{"":{"type":"REG_SZ","data":"URL:quviodesktop Protocol"},"URL Protocol":{"type":"REG_SZ","data":""}}}})",
        R"({"version":1,"keys":{"Control Panel\\Desktop":{"Wallpaper":{"type":"REG_SZ","data":"/home/u/w.jpg"}},"Software\\Microsoft\\Windows\\CurrentVersion\\Run":{"OrvantaApp":{"type":"REG_SZ","data":"\"/opt/x\""}}}})",
        R"([{"id":"a1","action":1,"time":"2024-01-02 08:00:00","important":1,"channel":[1],"data":{"title":"T","content":"正文"}}])",
        R"({"windowId":3,"subWindowKind":"news","isPlusMember":true,"x":10,"y":20.5,"width":380,"height":160})",
        R"({"a":1e308,"b":-1e308,"c":18446744073709551615,"d":-9223372036854775808,"e":5.0,"f":"\u00e9\ud83d\ude00"})",
        "[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]",
        "",
        "{",
    };
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    for (const corekit::JsonLimits& limits : {corekit::JsonLimits{}, corekit::JsonLimits::network()}) {
        const corekit::JsonParseResult parsed = corekit::parseJsonText(text, qsizetype(size), limits);
        check(parsed.ok() == parsed.errorText.isEmpty());
        if (!parsed.ok())
            continue;
        readFields(parsed.value);
        if (parsed.value.is_object())
            for (const auto& member : parsed.value)
                readFields(member);
        const corekit::JsonParseResult again = corekit::parseJsonText(corekit::dumpJson(parsed.value), limits);
        check(again.ok());
        // Invalid UTF-8 in a string is replaced when dumped, so only a clean text compares equal.
        if (again.value != parsed.value)
            check(corekit::dumpJson(again.value) == corekit::dumpJson(parsed.value));
    }
    const QByteArray bytes(text, qsizetype(size));
    // A text read in place is one the general parser reads into the value whose dump it is.
    corekit::FlatJson flat;
    if (flat.parseObject(bytes)) {
        const corekit::JsonParseResult parsed = corekit::parseJsonText(bytes, corekit::JsonLimits::network());
        check(parsed.ok() && corekit::dumpJson(parsed.value) == bytes && flat.root().toOrdered() == parsed.value);
    }
    platform::RegistryDocument doc;
    if (platform::RegistryDocument::parse(bytes, doc)) {
        platform::RegistryDocument again;
        check(platform::RegistryDocument::parse(doc.serialize(), again));
        (void)again.valueNames(QStringLiteral("Software\\Classes\\quviodesktop"));
        (void)again.value(QStringLiteral("Control Panel\\Desktop"), QStringLiteral("Wallpaper"));
    }
    return 0;
}
