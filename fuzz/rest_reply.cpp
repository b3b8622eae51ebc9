// A REST reply body as the client decodes it (JSON when it says so, within the network
// limits), then the {status, message, data} envelope as the news hub reads its channel and
// classify replies, and the flash records of a list reply. A bad reply is an error the
// readers report (NewsFormatError and the like); anything else is a finding.
#include "fuzzsupport.h"

#include "app/news/newscategory.h"
#include "app/news/newsmag.h"
#include "app/news/newsmodel.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/net.h"

#include <stdexcept>

namespace {

struct OneReply : app::NewsRestSource {
    ordered_json body;
    void requestNewsChannelList(QObject*, Reply reply) override { reply(app::FlashReply::of(app::ServiceFamily::FlashData, body)); }
    void requestNewsClassify(QObject*, Reply reply) override { reply(app::FlashReply::of(app::ServiceFamily::FlashClassify, body)); }
};

void readRecords(const ordered_json& body)
{
    const auto data = body.find("data");
    if (data == body.end())
        return;
    const ordered_json& list = data->is_object() && data->contains("list") ? (*data)["list"] : *data;
    if (!list.is_array())
        return;
    for (const ordered_json& item : list) {
        try {
            const app::NewsModel m = app::NewsModel::fromJson(item);
            (void)app::NewsModel::fromJsonForBroadcast(m.toJson());
        } catch (const std::exception&) {
        }
        (void)app::NewsModel::fromJsonForBroadcast(item);
        try {
            (void)app::NewsClassifyModel::fromJson(item);
        } catch (const std::exception&) {
        }
    }
}

} // namespace

std::vector<QByteArray> fuzzsupport::seeds()
{
    // Envelopes as the simulator and the hub tests send them.
    return {
        R"({"status":200,"message":"success","data":[{"id":-8200,"real_channels":[1,5]}]})",
        R"({"status":200,"data":[{"name":"外汇","id":3,"isNew":false,"child":[{"id":12,"name":"欧元"}]}]})",
        R"({"status":200,"message":"success","data":[{"id":"a1","action":1,"time":"2024-01-02 08:00:00","important":1,"channel":[1],"data":{"title":"T","content":"正文","pic":"https://x/p.png"},"remark":[{"name":"n","content":"c"}]}]})",
        R"({"status":200,"data":{"list":[{"id":"b2","type":1,"time":"2024-03-01 09:30:00","data":{"content":"c"},"vip_title":"v"}],"total":1}})",
        R"({"status":500,"message":"服务繁忙<a href=\"x\">y</a>"})",
        R"({"status":"200","data":null})",
        "plain text body",
        "",
    };
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::start(argc, argv);
    app::NewsMag::instance().connectFlashSocket = [] {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 512 == 0)
        fuzzsupport::drainLog();
    corekit::TransferResult r;
    r.hasReply = true;
    r.status = 200;
    r.contentType = "application/json; charset=utf-8";
    r.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    QString refusal;
    const std::optional<ordered_json> body = corekit::NetRequest::decodeBody(r, &refusal);
    if (!body || !body->is_object())
        return 0;
    static OneReply rest;
    rest.body = *body;
    app::NewsMag& mag = app::NewsMag::instance();
    mag.resetForTests();
    mag.setRestSource(&rest);
    mag.requestNewsNavBar([](const ordered_json&) {});
    readRecords(*body);
    return 0;
}
