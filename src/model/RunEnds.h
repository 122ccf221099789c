#pragma once
// The run ends of one trace: an array of its own, or a view of run ends that
// lie in a mapped file. Reading is the same either way. Changing goes through
// Mutable() (or the vector-like calls that change the size), which first
// copies a view into an array of its own, so a mapped file is never written
// and only the trace that is edited costs memory.
//
// Its own array is never zero-filled first: run ends are read from files and
// written by decoders straight into their place. Plain vectors of times
// convert to it, for building runs by hand.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <memory>
#include <vector>

#include "base/RunMarks.h"
#include "base/UninitAllocator.h"

// Run ends where they lie: Count 8-byte numbers in the machine's order at
// Bytes, which need not be 8-byte aligned (in a mapped file they lie where
// the file's records put them). Reading one is a plain load.
class TRunEndsSpan {
public:
  class iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int64_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int64_t;
    iterator() = default;
    explicit iterator(const uint8_t* At) : At(At) {}
    int64_t operator*() const { return Load(At); }
    int64_t operator[](difference_type N) const { return Load(At + 8 * N); }
    iterator& operator++() { return At += 8, *this; }
    iterator operator++(int) { return iterator(std::exchange(At, At + 8)); }
    iterator& operator--() { return At -= 8, *this; }
    iterator operator--(int) { return iterator(std::exchange(At, At - 8)); }
    iterator& operator+=(difference_type N) { return At += 8 * N, *this; }
    iterator& operator-=(difference_type N) { return At -= 8 * N, *this; }
    friend iterator operator+(iterator I, difference_type N) { return I += N; }
    friend iterator operator+(difference_type N, iterator I) { return I += N; }
    friend iterator operator-(iterator I, difference_type N) { return I -= N; }
    friend difference_type operator-(iterator A, iterator B) { return (A.At - B.At) / 8; }
    friend auto operator<=>(iterator A, iterator B) = default;

  private:
    const uint8_t* At = nullptr;
  };

  TRunEndsSpan() = default;
  TRunEndsSpan(const void* ABytes, size_t ACount) : Bytes(static_cast<const uint8_t*>(ABytes)), Count(ACount) {}
  size_t size() const { return Count; }
  const uint8_t* data() const { return Bytes; }
  int64_t operator[](size_t I) const { return Load(Bytes + 8 * I); }
  iterator begin() const { return iterator(Bytes); }
  iterator end() const { return iterator(Bytes + 8 * Count); }

  static int64_t Load(const uint8_t* At) {
    int64_t v;
    std::memcpy(&v, At, 8);
    return v;
  }

private:
  const uint8_t* Bytes = nullptr;
  size_t Count = 0;
};

class TRunEnds {
public:
  using Vector = std::vector<int64_t, TUninitAllocator<int64_t>>;
  using value_type = int64_t;
  using size_type = size_t;
  using const_iterator = TRunEndsSpan::iterator;
  using iterator = TRunEndsSpan::iterator;

  TRunEnds() = default;
  TRunEnds(const std::vector<int64_t>& Ends) : Own(Ends.begin(), Ends.end()) {}
  TRunEnds(std::initializer_list<int64_t> Ends) : Own(Ends) {}
  template <class It>
  TRunEnds(It First, It Last) : Own(First, Last) {}
  TRunEnds& operator=(const std::vector<int64_t>& Ends) {
    Drop();
    Own.assign(Ends.begin(), Ends.end());
    return *this;
  }
  TRunEnds& operator=(std::initializer_list<int64_t> Ends) {
    Drop();
    Own.assign(Ends);
    return *this;
  }

  size_t size() const { return Keep ? ViewCount : Own.size(); }
  bool empty() const { return size() == 0; }
  // Room for run ends in its own array (a view takes none).
  size_t capacity() const { return Keep ? 0 : Own.capacity(); }
  // The ends to read; loops that read many take the span once.
  TRunEndsSpan Span() const { return Keep ? TRunEndsSpan(View, ViewCount) : TRunEndsSpan(Own.data(), Own.size()); }
  int64_t operator[](size_t I) const { return Keep ? TRunEndsSpan::Load(View + 8 * I) : Own[I]; }
  int64_t front() const { return (*this)[0]; }
  int64_t back() const { return (*this)[size() - 1]; }
  iterator begin() const { return Span().begin(); }
  iterator end() const { return Span().end(); }
  bool operator==(const TRunEnds& Other) const { return std::equal(begin(), end(), Other.begin(), Other.end()); }
  bool operator==(const std::vector<int64_t>& Other) const {
    return std::equal(begin(), end(), Other.begin(), Other.end());
  }
  std::vector<int64_t> ToVector() const { return {begin(), end()}; }

  // The array to change, made the trace's own first.
  Vector& Mutable() {
    RunMarks.reset();
    if (Keep) {
      Own.resize(ViewCount);
      if (ViewCount) std::memcpy(Own.data(), View, 8 * ViewCount);
      Drop();
    }
    return Own;
  }
  void push_back(int64_t Time) { Mutable().push_back(Time); }
  void resize(size_t Count) { Mutable().resize(Count); }
  void reserve(size_t Count) { Mutable().reserve(Count); }
  void clear() {
    Drop();
    Own.clear();
  }
  template <class It>
  void assign(It First, It Last) {
    Drop();
    Own.assign(First, Last);
  }

  // Shows Count run ends at Ends (8 bytes each, in the machine's order, not
  // necessarily aligned), which Owner keeps alive, instead of an array of its
  // own.
  void SetView(std::shared_ptr<const void> Owner, const void* Ends, size_t Count) {
    Own = Vector();
    Keep = std::move(Owner);
    View = static_cast<const uint8_t*>(Ends);
    ViewCount = Count;
  }
  bool IsView() const { return Keep != nullptr; }

  // Every TRunMarks::Stride-th end of these run ends (nullptr when none are
  // known); any change to the ends drops them.
  const TRunMarks* Marks() const { return RunMarks.get(); }
  void SetMarks(std::shared_ptr<const TRunMarks> Marks) {
    if (!Marks || Marks->Ends.size() != TRunMarks::CountFor(size())) Marks.reset();
    RunMarks = std::move(Marks);
  }

  // Run ends From to From + Count (clipped to the array) as a view that stays
  // as it is whatever later happens to this trace: another thread may read it
  // while this one is edited. An array of the trace's own becomes shared for
  // that (the trace then views it too, and its next change copies it).
  TRunEnds Share(size_t From = 0, size_t Count = SIZE_MAX) {
    if (!Keep) {
      auto shared = std::make_shared<const Vector>(std::move(Own));
      Own = Vector();
      View = reinterpret_cast<const uint8_t*>(shared->data());
      ViewCount = shared->size();
      Keep = std::move(shared);
    }
    From = std::min(From, ViewCount);
    TRunEnds view;
    view.SetView(Keep, View + 8 * From, std::min(Count, ViewCount - From));
    return view;
  }

private:
  void Drop() {
    RunMarks.reset();
    Keep.reset();
    View = nullptr;
    ViewCount = 0;
  }

  Vector Own;
  std::shared_ptr<const void> Keep;  // set while the ends are a view
  const uint8_t* View = nullptr;
  size_t ViewCount = 0;
  std::shared_ptr<const TRunMarks> RunMarks;
};
