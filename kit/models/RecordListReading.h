#pragma once

#include "kit/models/RecordDecoder.h"
#include "kit/models/RecordListAnswer.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "platform/foundation/JsonListReader.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

// The two readings of an answer that carries a list of records (a page of codes, a filter's
// result), made without a parsed tree of the whole answer: the list is read a piece at a time into
// records and the envelope from the rest (JsonListReader). The outcome is the one of the plain
// readings followed by ModelMapper::arrayWithJson; only the memory differs: the answer, its records
// and one piece, where the plain readings also hold a tree of about three times the answer.
class RecordListReading {
public:
    // The object reading, with the records of the array under data[listKey].
    // (pieceBytes: see JsonListReader; tests make it small to cut many pieces out of small bodies.)
    template <class Model>
    static RecordListAnswer<RootModelDictionary, Model>
    dictionary(const QByteArray& body, std::string_view listKey,
               std::size_t pieceBytes = platform::JsonListReader::defaultPieceBytes) {
        const std::array<std::string_view, 2> path = {"data", listKey};
        return read<RootModelDictionary, Model>(
            body, path, [listKey](const RootModelDictionary& envelope) { return envelope.data()[listKey]; },
            pieceBytes);
    }

    // The list reading, with the records of the array under data.
    template <class Model>
    static RecordListAnswer<RootModelArray, Model>
    array(const QByteArray& body, std::size_t pieceBytes = platform::JsonListReader::defaultPieceBytes) {
        const std::array<std::string_view, 1> path = {"data"};
        return read<RootModelArray, Model>(
            body, path, [](const RootModelArray& envelope) { return envelope.data(); }, pieceBytes);
    }

private:
    template <class Envelope, class Model, class ListOf>
    static RecordListAnswer<Envelope, Model> read(const QByteArray& body,
                                                  std::span<const std::string_view> path, ListOf listOf,
                                                  std::size_t pieceBytes) {
        using platform::JsonListReader;
        RecordDecoder::ListBuilder<Model> records;
        const JsonListReader::Result result = JsonListReader::read(
            std::string_view(body.constData(), static_cast<std::size_t>(body.size())), path,
            [&records](const platform::JsonValue& element) { records.add(element); }, pieceBytes);
        switch (result.outcome) {
        case JsonListReader::Outcome::NotJson:
            return {Envelope::unreadable(), std::nullopt};
        case JsonListReader::Outcome::Read: {
            Envelope envelope = Envelope::decode(result.outline);
            if (result.foundList) {
                return {std::move(envelope), std::move(records).take()};
            }
            auto list = RecordDecoder::array<Model>(listOf(envelope));
            return {std::move(envelope), std::move(list)};
        }
        case JsonListReader::Outcome::Unsplit:
            break;
        }
        Envelope envelope = Envelope::decode(body);
        auto list = RecordDecoder::array<Model>(listOf(envelope));
        return {std::move(envelope), std::move(list)};
    }
};
