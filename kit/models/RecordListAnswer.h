#pragma once

#include <QList>
#include <memory>
#include <optional>

// An answer's envelope together with the records of the list it carries.
template <class Envelope, class Model> struct RecordListAnswer {
    Envelope envelope;
    // As ModelMapper::arrayWithJson gives them: no list when there is no array.
    std::optional<QList<std::shared_ptr<Model>>> records;
};
