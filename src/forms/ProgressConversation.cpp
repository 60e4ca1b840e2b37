#include "ProgressConversation.h"

#include <algorithm>

namespace pilvane::forms {

void ProgressDisplay::setFileName(const std::string& text)
{
    fileName_ = text;
    fileNameDirty_ = true;
}

void ProgressDisplay::setStatus(const std::string& text)
{
    status_ = text;
    statusDirty_ = true;
}

void ProgressDisplay::setCounter(CounterBox box, const std::string& text)
{
    const auto i = static_cast<unsigned>(box);
    counterText_[i] = text;
    dirty_ |= 1u << i;
}

void ProgressDisplay::flush()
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

void ProgressDisplay::runEnded()
{
    flush();
    drawRunEnded();
}

bool TurnPacer::due(Clock::time_point now) const
{
    const Clock::duration gap = std::clamp<Clock::duration>(lastCost_ * workPerTurn_, shortest_, longest_);
    const Clock::time_point next = lastEnd_ + gap;
    return now >= next || next - now > longest_;
}

void TurnPacer::turned(Clock::time_point start, Clock::time_point end)
{
    lastEnd_ = end;
    lastCost_ = end - start;
}

void TurnPacer::setInterval(Clock::duration interval)
{
    shortest_ = longest_ = interval;
}

void ProgressConversation::showFileName(const std::string& text)
{
    if (progress_)
        progress_->setFileName(text);
}

void ProgressConversation::showStatus(const std::string& text)
{
    if (progress_)
        progress_->setStatus(text);
}

void ProgressConversation::showCounter(CounterBox box, const std::string& text)
{
    if (progress_)
        progress_->setCounter(box, text);
}

void ProgressConversation::runEnded()
{
    if (progress_)
        progress_->runEnded();
}

void ProgressConversation::flushProgress()
{
    if (progress_)
        progress_->flush();
}

void ProgressConversation::flushProgressIfDue(const TurnPacer& loop)
{
    if (progress_ && loop.due())
        progress_->flush();
}

} // namespace pilvane::forms
