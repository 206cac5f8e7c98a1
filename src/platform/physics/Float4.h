#pragma once

#include <cstring>

// Four floats worked on at once, one per solver lane: each operation is one IEEE operation on
// every lane (SSE2 where the target has it, a loop otherwise), so an expression gives each
// lane exactly what the same expression in floats gives it. Nothing here fuses or reorders.
#if defined(__SSE2__)
#include <emmintrin.h>
#define TUMBLE_FLOAT4_SSE 1
#endif

namespace tumble {

class Float4 {
 public:
  Float4() = default;
  explicit Float4(float all) {
#if TUMBLE_FLOAT4_SSE
    v_ = _mm_set1_ps(all);
#else
    for (float& f : v_) f = all;
#endif
  }

  static Float4 Load(const float* aligned) {
    Float4 r;
#if TUMBLE_FLOAT4_SSE
    r.v_ = _mm_load_ps(aligned);
#else
    std::memcpy(r.v_, aligned, sizeof r.v_);
#endif
    return r;
  }
  static Float4 LoadUnaligned(const float* p) {
    Float4 r;
#if TUMBLE_FLOAT4_SSE
    r.v_ = _mm_loadu_ps(p);
#else
    std::memcpy(r.v_, p, sizeof r.v_);
#endif
    return r;
  }
  void Store(float* aligned) const {
#if TUMBLE_FLOAT4_SSE
    _mm_store_ps(aligned, v_);
#else
    std::memcpy(aligned, v_, sizeof v_);
#endif
  }
  // 1. / f of each lane, in double as a float under a double literal is divided.
  void StoreInverseDouble(double* aligned) const {
#if TUMBLE_FLOAT4_SSE
    const __m128d one = _mm_set1_pd(1.0);
    _mm_store_pd(aligned, _mm_div_pd(one, _mm_cvtps_pd(v_)));
    _mm_store_pd(aligned + 2, _mm_div_pd(one, _mm_cvtps_pd(_mm_movehl_ps(v_, v_))));
#else
    for (int i = 0; i < 4; ++i) aligned[i] = 1. / v_[i];
#endif
  }

  // Four rows of four floats, one lane's in each, turned so that out[k] holds the k-th float
  // of every lane.
  static void Transpose(const float* row0, const float* row1, const float* row2, const float* row3,
                        Float4 (&out)[4]) {
#if TUMBLE_FLOAT4_SSE
    __m128 a = _mm_loadu_ps(row0);
    __m128 b = _mm_loadu_ps(row1);
    __m128 c = _mm_loadu_ps(row2);
    __m128 d = _mm_loadu_ps(row3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    out[0].v_ = a;
    out[1].v_ = b;
    out[2].v_ = c;
    out[3].v_ = d;
#else
    const float* rows[4] = {row0, row1, row2, row3};
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 4; ++i) out[k].v_[i] = rows[i][k];
    }
#endif
  }

  // All bits set in lane i where bit i of bits is set, none elsewhere.
  static Float4 LaneMask(unsigned bits) {
#if TUMBLE_FLOAT4_SSE
    const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
    return Float4(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane), lane)));
#else
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = Mask((bits >> i & 1u) != 0);
    return r;
#endif
  }

  // Bit i: a[i] equals b[i] (or b); for the lanes' body slots.
  static unsigned EqualLanes(const int (&a)[4], const int (&b)[4]) {
#if TUMBLE_FLOAT4_SSE
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y))));
#else
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= a[i] == b[i] ? 1u << i : 0u;
    return bits;
#endif
  }
  static unsigned EqualLanes(const int (&a)[4], int b) {
    const int all[4] = {b, b, b, b};
    return EqualLanes(a, all);
  }

#if TUMBLE_FLOAT4_SSE
  friend Float4 operator+(Float4 a, Float4 b) { return Float4(_mm_add_ps(a.v_, b.v_)); }
  friend Float4 operator-(Float4 a, Float4 b) { return Float4(_mm_sub_ps(a.v_, b.v_)); }
  friend Float4 operator*(Float4 a, Float4 b) { return Float4(_mm_mul_ps(a.v_, b.v_)); }
  friend Float4 operator/(Float4 a, Float4 b) { return Float4(_mm_div_ps(a.v_, b.v_)); }
  // Unary minus and fabs: the sign bit flipped or cleared, zeros and NaNs included.
  Float4 operator-() const { return Float4(_mm_xor_ps(v_, _mm_set1_ps(-0.f))); }
  Float4 Abs() const { return Float4(_mm_andnot_ps(_mm_set1_ps(-0.f), v_)); }
  // Masks: all bits set in the lanes where the comparison holds (never for a NaN but in !=).
  friend Float4 operator<(Float4 a, Float4 b) { return Float4(_mm_cmplt_ps(a.v_, b.v_)); }
  friend Float4 operator<=(Float4 a, Float4 b) { return Float4(_mm_cmple_ps(a.v_, b.v_)); }
  friend Float4 operator!=(Float4 a, Float4 b) { return Float4(_mm_cmpneq_ps(a.v_, b.v_)); }
  friend Float4 operator|(Float4 a, Float4 b) { return Float4(_mm_or_ps(a.v_, b.v_)); }
  // Bit i: lane i's mask is set.
  unsigned MaskBits() const { return static_cast<unsigned>(_mm_movemask_ps(v_)); }
  // mask ? ifSet : otherwise, lane by lane.
  static Float4 Select(Float4 mask, Float4 ifSet, Float4 otherwise) {
    return Float4(_mm_or_ps(_mm_and_ps(mask.v_, ifSet.v_), _mm_andnot_ps(mask.v_, otherwise.v_)));
  }
#else
  friend Float4 operator+(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
  friend Float4 operator-(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
  friend Float4 operator*(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
  friend Float4 operator/(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
  Float4 operator-() const { return FlipBits(0x80000000u, false); }
  Float4 Abs() const { return FlipBits(0x80000000u, true); }
  friend Float4 operator<(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x < y); }); }
  friend Float4 operator<=(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x <= y); }); }
  friend Float4 operator!=(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x != y); }); }
  friend Float4 operator|(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(Set(x) || Set(y)); }); }
  unsigned MaskBits() const {
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= Set(v_[i]) ? 1u << i : 0u;
    return bits;
  }
  static Float4 Select(Float4 mask, Float4 ifSet, Float4 otherwise) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = Set(mask.v_[i]) ? ifSet.v_[i] : otherwise.v_[i];
    return r;
  }
#endif
  friend Float4 operator>(Float4 a, Float4 b) { return b < a; }
  friend Float4 operator>=(Float4 a, Float4 b) { return b <= a; }

 private:
#if TUMBLE_FLOAT4_SSE
  explicit Float4(__m128 v) : v_(v) {}
  __m128 v_;
#else
  template <class Op>
  static Float4 Each(Float4 a, Float4 b, Op op) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = op(a.v_[i], b.v_[i]);
    return r;
  }
  static bool Set(float f) {
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u != 0;
  }
  static float Mask(bool set) {
    const unsigned u = set ? ~0u : 0u;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  Float4 FlipBits(unsigned sign, bool clear) const {
    Float4 r;
    for (int i = 0; i < 4; ++i) {
      unsigned u;
      std::memcpy(&u, &v_[i], sizeof u);
      u = clear ? u & ~sign : u ^ sign;
      std::memcpy(&r.v_[i], &u, sizeof u);
    }
    return r;
  }
  float v_[4];
#endif
};

}  // namespace tumble
