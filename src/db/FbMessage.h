#pragma once
// A message buffer with metadata of our own choosing: statement parameters are bound by
// position in the types the program holds (the engine converts to the column types, so
// the statements work whether a key column is SMALLINT or INTEGER), and result rows are
// fetched in the types the program reads, with the offsets computed once.
//
// Text travels as Windows-1252, the connection character set.

#include "db/FbClient.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace prx::db {

enum class FbType { Int16, Int32, Int64, Double, Timestamp, Text };

struct FbField {
    FbType type;
    unsigned text_length = 0; // bytes, Text only
};

class FbMessage {
public:
    // A parameter message with these fields, every field nullable.
    FbMessage(const FbClient& client, std::initializer_list<FbField> fields);
    FbMessage(const FbClient& client, const std::vector<FbField>& fields);
    // A row message for `columns` (a statement's output metadata) read as `types`; text
    // columns keep their declared length.
    FbMessage(const FbClient& client, Firebird::IMessageMetadata* columns,
              const std::vector<FbType>& types);
    ~FbMessage();
    FbMessage(const FbMessage&) = delete;
    FbMessage& operator=(const FbMessage&) = delete;

    Firebird::IMessageMetadata* Metadata() const { return metadata_; }
    unsigned char* Buffer() { return buffer_.data(); }
    // Where field i and its null flag lie in the buffer, for readers that decode millions
    // of rows straight from it.
    const unsigned char* Data() const { return buffer_.data(); }
    unsigned Offset(int i) const { return fields_[i].offset; }
    unsigned NullOffset(int i) const { return fields_[i].null_offset; }
    int Count() const { return static_cast<int>(fields_.size()); }
    unsigned Length() const { return static_cast<unsigned>(buffer_.size()); }

    void SetNull(int i);
    void SetInt(int i, int64_t value);
    void SetDouble(int i, double value);
    void SetTimestamp(int i, const QDateTime& value); // invalid → NULL
    void SetText(int i, const QString& value);        // empty → NULL
    // Empty text stays an empty text, not NULL.
    void SetTextKeepEmpty(int i, const QString& value);
    void ClearAll(); // every field NULL

    bool IsNull(int i) const {
        return *reinterpret_cast<const int16_t*>(buffer_.data() + fields_[i].null_offset) != 0;
    }
    int64_t Int(int i) const;
    double Double(int i) const {
        double v;
        std::memcpy(&v, buffer_.data() + fields_[i].offset, sizeof v);
        return v;
    }
    QDateTime Timestamp(int i) const; // NULL → invalid
    QString Text(int i) const;        // NULL → empty
    // The text's Windows-1252 bytes as they lie in the buffer (valid until the next fetch);
    // for readers that keep millions of texts without turning each into a QString.
    std::string_view TextBytes(int i) const {
        const unsigned char* p = buffer_.data() + fields_[i].offset;
        uint16_t length;
        std::memcpy(&length, p, sizeof length);
        return {reinterpret_cast<const char*>(p + sizeof length), length};
    }
    // The raw timestamp: days since 17.11.1858 and 1/10000 s since midnight.
    void RawTimestamp(int i, int32_t& date, uint32_t& time) const;

private:
    struct Slot {
        FbType type;
        unsigned offset = 0;
        unsigned null_offset = 0;
        unsigned length = 0;
    };
    void Build(const FbClient& client, const std::vector<FbField>& fields,
               Firebird::IMessageMetadata* base);
    void SetNotNull(int i) {
        *reinterpret_cast<int16_t*>(buffer_.data() + fields_[i].null_offset) = 0;
    }

    Firebird::IMessageMetadata* metadata_ = nullptr;
    std::vector<Slot> fields_;
    std::vector<unsigned char> buffer_;
};

// Local date and time of a Firebird timestamp.
QDateTime DateTimeOfTimestamp(int32_t date, uint32_t time);

} // namespace prx::db
