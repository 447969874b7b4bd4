#include "CallbackSource.h"

namespace capi {

namespace {

class Callbacks : public source::ImageSource {
 public:
  explicit Callbacks(const dvd_disc_source &source) : _source(source) {}
  ~Callbacks() override {
    if (_source.close)
      _source.close(_source.context);
  }
  uint64_t Size() const override { return _source.size; }
  int64_t ReadAt(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= _source.size)
      return 0;
    if (count > _source.size - offset)
      count = (size_t)(_source.size - offset);
    // A program may serve less than asked (a network's packets): asked
    // again, as the readers take a short read for the image's end.
    size_t done = 0;
    while (done < count) {
      const int64_t got = _source.read(_source.context, offset + done, (char *)buffer + done, count - done);
      // One that claims more than it was asked for would have the readers
      // trust bytes nobody wrote.
      if (got < 0 || (uint64_t)got > count - done)
        return -1;
      if (got == 0)
        break;
      done += (size_t)got;
    }
    return (int64_t)done;
  }

 private:
  const dvd_disc_source _source;
};

}  // namespace

std::shared_ptr<source::ImageSource> CallbackSource(const dvd_disc_source &source) {
  return std::make_shared<Callbacks>(source);
}

}  // namespace capi
