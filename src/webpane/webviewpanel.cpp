#include "webpane/webviewpanel.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace webpane {

// Remembers the address and the reloads; going back on the start page stays there.
class WebViewPanel::AddressController : public WebViewController {
public:
    explicit AddressController(QString url)
        : m_url(std::move(url))
    {
    }
    void goBack() override {}
    void reload() override { ++reloads; }
    [[nodiscard]] bool isReady() const override { return true; }
    [[nodiscard]] QString url() const override { return m_url; }
    int reloads = 0;

private:
    QString m_url;
};

WebViewPanel::WebViewPanel(Options options, QWidget* parent)
    : QWidget(parent)
    , m_o(std::move(options))
    , m_controller(std::make_unique<AddressController>(m_o.url))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_label = new QLabel(m_o.url, this);
    m_label->setObjectName(QStringLiteral("webpane_address"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
    setVisible(m_o.visible);
    // The view exists once the panel is in the tree: hand the controller over then.
    QTimer::singleShot(0, this, [this] {
        if (m_o.onCreated)
            m_o.onCreated(m_controller.get());
    });
}

WebViewPanel::~WebViewPanel() = default;

WebViewController* WebViewPanel::controller() const { return m_controller.get(); }

QString WebViewPanel::shownText() const { return m_label->text(); }

} // namespace webpane
