/*
 * Holds one pending seek and at most one exact seek queued behind it, all under one mutex. An
 * application thread posts, the reader takes and completes, and decoders look targets up by
 * generation. Post fills Target_ and keeps the replaced one in Previous_, or, while a seek is
 * pending, refuses a key-picture seek or queues an exact one in Next_. Done promotes Next_ and
 * stamps the generation just carried out.
 */
#include "engine/seek_request.h"

#include "engine/clocks.h"

namespace zv {

int64_t TSeekRequest::Post(const TTarget& target, bool paused) {
  std::lock_guard<std::mutex> g(Lock_);
  // A key-picture seek (NaN DropBefore) posted while one is pending is dropped; its caller gets
  // the generation that will run, the queued exact one if there is one.
  if (Pending_ && std::isnan(target.DropBefore)) return HasNext_ ? Next_.Generation : Target_.Generation;
  if (Pending_) {
    Next_ = target;
    HasNext_ = true;
    NextPaused_ = paused;
    return target.Generation;
  }
  Previous_ = Target_;
  Target_ = target;
  Pending_ = true;
  AwaitedInPause_ = paused;
  return target.Generation;
}

bool TSeekRequest::Take(TTarget& target) const {
  std::lock_guard<std::mutex> g(Lock_);
  if (Pending_) target = Target_;
  return Pending_;
}

void TSeekRequest::Done() {
  std::lock_guard<std::mutex> g(Lock_);
  Pending_ = false;
  // Stamped before Next_ is promoted, so CarriedOutAt and Superseded refer to the seek just
  // finished.
  CarriedGeneration_ = Target_.Generation;
  CarriedAt_ = ClockMicros();
  if (HasNext_) {
    Previous_ = Target_;
    Target_ = Next_;
    Pending_ = true;
    AwaitedInPause_ = NextPaused_;
    HasNext_ = false;
  }
}

bool TSeekRequest::Of(int64_t generation, TTarget& target) const {
  std::lock_guard<std::mutex> g(Lock_);
  if (generation <= 0) return false;
  if (Target_.Generation == generation) {
    target = Target_;
    return true;
  }
  if (Previous_.Generation == generation) {
    target = Previous_;
    return true;
  }
  return false;
}

int64_t TSeekRequest::CarriedOutAt(int64_t generation) const {
  std::lock_guard<std::mutex> g(Lock_);
  return CarriedGeneration_ == generation ? CarriedAt_ : 0;
}

bool TSeekRequest::Superseded(int64_t generation) const {
  std::lock_guard<std::mutex> g(Lock_);
  return CarriedGeneration_ > generation;
}

void TSeekRequest::PictureOnScreen(int64_t generation) {
  std::lock_guard<std::mutex> g(Lock_);
  // Only moves forward, so a late report of an older generation cannot hide a newer one.
  if (OnScreenGeneration_ < generation) OnScreenGeneration_ = generation;
}

int64_t TSeekRequest::OnScreenGeneration() const {
  std::lock_guard<std::mutex> g(Lock_);
  return OnScreenGeneration_;
}

bool TSeekRequest::Pending() const {
  std::lock_guard<std::mutex> g(Lock_);
  return Pending_;
}

bool TSeekRequest::Waiting() const {
  std::lock_guard<std::mutex> g(Lock_);
  return Pending_ || HasNext_;
}

TSeekRequest::TTarget TSeekRequest::Last() const {
  std::lock_guard<std::mutex> g(Lock_);
  return Target_;
}

bool TSeekRequest::PictureAwaitedInPause() const {
  std::lock_guard<std::mutex> g(Lock_);
  return AwaitedInPause_;
}

void TSeekRequest::PictureCame(int64_t generation) {
  std::lock_guard<std::mutex> g(Lock_);
  if (Target_.Generation <= generation) AwaitedInPause_ = false;  // a newer one keeps it
}

}  // namespace zv
