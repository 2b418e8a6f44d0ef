#pragma once

#include <cstdint>

#include "generators/seed.h"

namespace generators {

// The interface every generator implements, over its value type T.
//
// The defaults call onward through the object's own operations: get stores operator(), which
// returns next; seed hands a getSeed value to setSeed, which ignores it. A derived class overrides
// only what it needs and calls seed as the last step of its own constructor, where the call
// reaches its overrides.
//
// The two counters record failed hardware draws; only the hardware generators' get changes them.
template <GeneratorValue T>
class AbstractRandomNumberGenerator {
  public:
    using ValueType = T;

    virtual ~AbstractRandomNumberGenerator() = default;

    virtual T next() = 0;
    virtual void get(T& value) { value = (*this)(); }
    virtual T operator()() { return next(); }
    virtual void seed() { setSeed(getSeed<T>()); }
    virtual void setSeed(T /*seed*/) {}

    std::int64_t invalidCount = 0;
    std::int64_t exceededCount = 0;

  protected:
    AbstractRandomNumberGenerator() = default;
    AbstractRandomNumberGenerator(const AbstractRandomNumberGenerator&) = default;
    AbstractRandomNumberGenerator& operator=(const AbstractRandomNumberGenerator&) = default;
};

}  // namespace generators
