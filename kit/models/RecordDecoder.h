#pragma once

// The decoder's inside: how records are filled from JSON by key. Only the decoder's own sources
// include this; screens read records through ModelMapper.h and the record headers, so a change here
// rebuilds no screen.

#include "kit/models/CompactText.h"
#include "kit/models/DecodeScope.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RecordBlocks.h"
#include "kit/models/RecordText.h"
#include "kit/models/ShortBytes.h"
#include "platform/foundation/JsonValue.h"

#include <QList>
#include <QString>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

class AppInfoModel;
class CommonModel;
class GroupModel;
class JumpGroupModel;
class JumpModel;
class LaunchModel;
class NoticeGroupModel;
class NoticeModel;
class TallyModel;

namespace RecordDecoder {

template <class Model> struct Key {
    std::string_view json;
    void (*apply)(Model& model, const platform::JsonValue& value, DecodeScope& scope);
};

} // namespace RecordDecoder

// Each record type lists its fields once, in its own source: the JSON key of each field and how the
// field is read (the record befriends this, so the list may name its private fields).
template <class Model> struct RecordKeys { static std::span<const RecordDecoder::Key<Model>> map(); };
template <> std::span<const RecordDecoder::Key<AppInfoModel>> RecordKeys<AppInfoModel>::map();
template <> std::span<const RecordDecoder::Key<CommonModel>> RecordKeys<CommonModel>::map();
template <> std::span<const RecordDecoder::Key<GroupModel>> RecordKeys<GroupModel>::map();
template <> std::span<const RecordDecoder::Key<JumpGroupModel>> RecordKeys<JumpGroupModel>::map();
template <> std::span<const RecordDecoder::Key<JumpModel>> RecordKeys<JumpModel>::map();
template <> std::span<const RecordDecoder::Key<LaunchModel>> RecordKeys<LaunchModel>::map();
template <> std::span<const RecordDecoder::Key<NoticeGroupModel>> RecordKeys<NoticeGroupModel>::map();
template <> std::span<const RecordDecoder::Key<NoticeModel>> RecordKeys<NoticeModel>::map();
template <> std::span<const RecordDecoder::Key<TallyModel>> RecordKeys<TallyModel>::map();

namespace RecordDecoder {

// Applies every member of a JSON object to model through the model's key map.
template <class Model> void fill(Model& model, const platform::JsonValue& object, DecodeScope& scope) {
    const std::span<const Key<Model>> keys = RecordKeys<Model>::map();
    const std::size_t count = keys.size();
    // Answers list their keys in a steady order, so the search starts after the last match and
    // usually hits at once.
    std::size_t cursor = 0;
    auto apply = [&](std::string_view name, const platform::JsonValue& value) {
        for (std::size_t step = 0; step < count; ++step) {
            std::size_t k = cursor + step;
            if (k >= count) {
                k -= count;
            }
            // Keys are a few letters long: compared by whole words, without a call per key.
            if (ShortBytes::same(keys[k].json, name)) {
                keys[k].apply(model, value, scope);
                cursor = k + 1 < count ? k + 1 : 0;
                return;
            }
        }
    };
    // The members of a record are taken in one call and gone through here, without a call per
    // member (measured: about 2% of a page's decoding); an object with more members than records
    // have goes the long way.
    using Member = platform::JsonMember;
    constexpr std::size_t room = 48;
    alignas(Member) unsigned char storage[sizeof(Member) * room];
    const std::size_t members = object.members(reinterpret_cast<Member*>(storage), room);
    if (members > room) {
        object.forEachMember(apply);
        return;
    }
    const Member* member = std::launder(reinterpret_cast<const Member*>(storage));
    for (std::size_t i = 0; i < members; ++i) {
        apply(member[i].key, member[i].value);
    }
}

// The records of one list, element by element: made in blocks (RecordBlocks), sharing the texts
// and nested records that repeat among them (DecodeScope).
template <class Model> class ListBuilder {
public:
    explicit ListBuilder(qsizetype expected = 0) { m_list.reserve(expected); }
    // One record when the element is a JSON object; other elements are skipped.
    void add(const platform::JsonValue& element) {
        if (!element.isObject()) {
            return;
        }
        std::shared_ptr<Model> model = m_blocks.make();
        fill(*model, element, m_scope);
        m_list.append(std::move(model));
    }
    QList<std::shared_ptr<Model>> take() && { return std::move(m_list); }

private:
    DecodeScope m_scope;
    RecordBlocks<Model> m_blocks;
    QList<std::shared_ptr<Model>> m_list;
};

// Field readers for key maps: RecordDecoder::integer<&TallyModel::m_state>, and so on.
template <auto Field, class Model>
void integer(Model& model, const platform::JsonValue& value, DecodeScope&) {
    model.*Field = ModelMapper::integerValue(value).value_or(0);
}

// A text that is the record's own (the code itself, a remark, the begin of a used code): made for
// this record alone. The field is a CompactText, or a QString kept as RecordText says.
template <auto Field, class Model> void text(Model& model, const platform::JsonValue& value, DecodeScope&) {
    using Stored = std::remove_reference_t<decltype(model.*Field)>;
    if constexpr (std::is_same_v<Stored, CompactText>) {
        model.*Field = value.isString() ? CompactText::fromUtf8(value.stringView())
                                        : CompactText(ModelMapper::textValue(value));
    } else {
        model.*Field = value.isString() ? RecordText::fromUtf8(value.stringView())
                                        : RecordText::stored(ModelMapper::textValue(value));
    }
}

// A text that records of one list repeat (a unit, a group or app name, a hint, a time): shared with
// the records of the same decode that carry the same bytes. The field is a CompactText, or a QString
// kept as RecordText says.
template <auto Field, class Model>
void sharedText(Model& model, const platform::JsonValue& value, DecodeScope& scope) {
    using Stored = std::remove_reference_t<decltype(model.*Field)>;
    if constexpr (std::is_same_v<Stored, CompactText>) {
        model.*Field =
            value.isString() ? scope.text(value.stringView()) : CompactText(ModelMapper::textValue(value));
    } else {
        model.*Field = value.isString() ? *scope.text(value.stringView()).value()
                                        : RecordText::stored(ModelMapper::textValue(value));
    }
}

// A nested record, shared with the equal ones of the same decode (codes of a page mostly share a
// few apps and groups).
template <auto Field, class Model>
void record(Model& model, const platform::JsonValue& value, DecodeScope& scope) {
    using Nested = typename std::remove_reference_t<decltype(model.*Field)>::element_type;
    if (!value.isObject()) {
        model.*Field = nullptr;
        return;
    }
    model.*Field = scope.template record<Nested>(value, [&](Nested& nested) { fill(nested, value, scope); });
}

// One record from a JSON object; nullptr for any other kind.
template <class Model> std::shared_ptr<Model> object(const platform::JsonValue& object) {
    if (!object.isObject()) {
        return nullptr;
    }
    DecodeScope scope(DecodeScope::Sharing::Off);
    auto model = std::make_shared<Model>();
    fill(*model, object, scope);
    return model;
}

// One record per object element of a JSON array, in order; other elements are skipped. A value
// that is not an array gives no list (nullopt), an empty array an empty list.
template <class Model> std::optional<QList<std::shared_ptr<Model>>> array(const platform::JsonValue& array) {
    if (!array.isArray()) {
        return std::nullopt;
    }
    ListBuilder<Model> builder(static_cast<qsizetype>(array.size()));
    array.forEachElement([&builder](const platform::JsonValue& element) { builder.add(element); });
    return std::move(builder).take();
}

} // namespace RecordDecoder
