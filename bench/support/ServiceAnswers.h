#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace tally::service {
class TallyStore;
}

// Answers as tally-service really sends them, for the benches: the codes are made and kept by the
// service's own store (its code texts, its time texts, its JSON writer, its key order) in a
// throw-away database, and read back through the same query the service answers a page with.
//
// The data looks like a customer's: codes come in generations of up to 100 that share their
// creation time, unit, duration, group and hint; a used code has its own begin and end time, an
// unused one empty texts; remarks and hints vary in length and script (Chinese, Latin, mixed, an
// emoji now and then, a quote now and then), many are empty; a few codes are switched off, some
// have expired. The same seed gives the same answer.
namespace ServiceAnswers {

struct Shape {
    int codes = 100'000;
    // The share of codes that have been used (and so carry their own begin and end times).
    double usedShare = 0.55;
    unsigned seed = 1;
    // The page's number and size as the service states them in its answer.
    int pageNum = 1;
    int pageSize = 0; // 0: as many as codes
};

// Puts shape.codes codes (and their groups) into a store with the service's schema, as a customer's
// service keeps them; returns the time of the last generation. The codes' texts are random, as the
// service makes them; everything else follows the seed.
std::int64_t fillStore(tally::service::TallyStore& store, const Shape& shape);

// The answer of "/auth/tallyListByPageApi": {"code":0,"data":{"list":[...],...},"message":...}.
QByteArray pageAnswer(const Shape& shape);
// The answers of `pages` pages in a row from shape.pageNum on, over the same codes.
QList<QByteArray> pageAnswers(const Shape& shape, int pages);

// The same bytes, in a buffer with room behind them as the HTTP client hands answers over (a
// reader may parse it where it lies).
QByteArray withReadingRoom(const QByteArray& answer);

} // namespace ServiceAnswers
