#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace app {

// Little-endian cursor over one unscrambled flash frame, with the reading rules of the
// feed's framing (int16 length + UTF-8 strings). Stand-in until the shared byte-buffer
// helper of corekit is merged; keep the same operation names so callers do not change.
class FlashBodyReader {
public:
    explicit FlashBodyReader(QByteArray bytes, int position = 0) : m_bytes(std::move(bytes)), m_pos(position) {}

    [[nodiscard]] int position() const { return m_pos; }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

    qint16 readInt16()
    {
        need(2);
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.constData() + m_pos);
        m_pos += 2;
        return qint16(quint16(p[0]) | quint16(p[1]) << 8);
    }
    qint32 readInt32()
    {
        need(4);
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    }
    QString readString()
    {
        const qint16 len = readInt16();
        if (len < 0 || m_pos + len > m_bytes.size())
            throw std::invalid_argument("Invalid string length: " + std::to_string(len));
        const QString s = QString::fromUtf8(m_bytes.constData() + m_pos, len);
        m_pos += len;
        return s;
    }
    std::optional<QString> tryReadString()
    {
        const int saved = m_pos;
        try {
            return readString();
        } catch (const std::exception&) {
            m_pos = saved;
            return std::nullopt;
        }
    }

private:
    void need(int n) const
    {
        if (m_pos + n > m_bytes.size())
            throw std::out_of_range("read past the end of the frame");
    }
    QByteArray m_bytes;
    int m_pos = 0;
};

} // namespace app

namespace app {

// Writes one flash packet into a fixed-size buffer; bytes() gives the written part only.
class FlashPacketWriter {
public:
    explicit FlashPacketWriter(int capacity) { m_bytes.reserve(capacity); m_capacity = capacity; }
    FlashPacketWriter& writeInt16(qint16 v)
    {
        need(2);
        m_bytes.append(char(v & 0xff)).append(char((quint16(v) >> 8) & 0xff));
        return *this;
    }
    FlashPacketWriter& writeInt32(qint32 v)
    {
        need(4);
        for (int k = 0; k < 4; ++k)
            m_bytes.append(char((quint32(v) >> (8 * k)) & 0xff));
        return *this;
    }
    FlashPacketWriter& writeString(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        writeInt16(qint16(utf8.size()));
        need(int(utf8.size()));
        m_bytes.append(utf8);
        return *this;
    }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

private:
    void need(int n) const
    {
        if (m_bytes.size() + n > m_capacity)
            throw std::out_of_range("packet buffer full");
    }
    QByteArray m_bytes;
    int m_capacity = 0;
};

} // namespace app
