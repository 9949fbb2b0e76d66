#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {

// Texts made from a value that does not change while they are kept: at most one per
// key (the form the text was made in), made by the first reader that asks, handed
// to every later reader. Readers on several threads may ask at once; clear() is for
// the value's owner while it changes the value, with no reader active.
template <typename Text = std::string>
class TextMemo {
public:
    TextMemo() = default;
    TextMemo(const TextMemo&) = delete;
    TextMemo& operator=(const TextMemo&) = delete;

    // The text kept for `key`, made with make() (-> Text) when there is none.
    template <typename Make>
    std::shared_ptr<const Text> get(uint32_t key, Make&& make) const
    {
        std::lock_guard lock(mutex_);
        for (const auto& [k, text] : texts_)
            if (k == key) return text;
        auto text = std::make_shared<const Text>(std::forward<Make>(make)());
        texts_.emplace_back(key, text);
        return text;
    }

    // Every text kept, with its key.
    std::vector<std::pair<uint32_t, std::shared_ptr<const Text>>> all() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        texts_.clear();
    }

private:
    mutable std::mutex mutex_;
    // Few keys: a value is written in one or two forms.
    mutable std::vector<std::pair<uint32_t, std::shared_ptr<const Text>>>
        texts_;  // Guarded by mutex_.
};

}  // namespace tamsel
