#pragma once

#include <QWidget>

class QTextDocument;

namespace app {

// "注册即代表您已阅读并同意  《用户协议》  和  《隐私政策》": the two names are links that open
// the documents in the web mini window; the plain words do nothing.
class AgreementTextWidget : public QWidget {
    Q_OBJECT
public:
    explicit AgreementTextWidget(QWidget* parent = nullptr);
    ~AgreementTextWidget() override;

    [[nodiscard]] QString plainText() const;
    // The link under a point ("agreement", "privacy"), empty for none.
    [[nodiscard]] QString linkAt(const QPoint& pos) const;
    // Where a link's first character lies (for tests and the cursor).
    [[nodiscard]] QRect linkRect(const QString& id) const;
    // What a released click on the link runs.
    static void openLink(const QString& id);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void rebuild();
    QTextDocument* m_doc;
    QString m_pressed;
};

} // namespace app
