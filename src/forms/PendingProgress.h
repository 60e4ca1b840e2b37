// What a scan shows, held until its window can next be seen (a turn of the
// event loop, a message, the end of the run): the counters move a hundred
// thousand times in a scan, and a text box is slow to take a new text. Each
// front end's progress window keeps one and draws what changed.
#pragma once

#include "Conversation.h"

#include <array>
#include <string>

namespace pilvane::forms {

class PendingProgress {
public:
    void setFileName(const std::string& text)
    {
        fileName_ = text;
        fileNameDirty_ = true;
    }
    void setStatus(const std::string& text)
    {
        status_ = text;
        statusDirty_ = true;
    }
    void setCounter(CounterBox box, const std::string& text)
    {
        const auto i = static_cast<unsigned>(box);
        counterText_[i] = text;
        dirty_ |= 1u << i;
    }

    // Hands each text changed since the last call to its drawer, once.
    template <typename DrawFileName, typename DrawStatus, typename DrawCounter>
    void drawChanged(DrawFileName drawFileName, DrawStatus drawStatus, DrawCounter drawCounter)
    {
        if (fileNameDirty_)
            drawFileName(fileName_);
        if (statusDirty_)
            drawStatus(status_);
        fileNameDirty_ = statusDirty_ = false;
        for (unsigned i = 0; dirty_; ++i)
            if (dirty_ & (1u << i)) {
                drawCounter(static_cast<CounterBox>(i), counterText_[i]);
                dirty_ &= ~(1u << i);
            }
    }

private:
    std::array<std::string, 6> counterText_;
    unsigned dirty_ = 0;
    std::string fileName_, status_;
    bool fileNameDirty_ = false, statusDirty_ = false;
};

} // namespace pilvane::forms
