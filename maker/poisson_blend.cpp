// The Poisson solver of the gradient-domain blend.
#include "poisson_blend.h"

#include <cmath>
#include <utility>

namespace {

// y = s x for the symmetric m x m matrix s; rows of x are contiguous, so the inner loop runs
// along them and vectorises.
void Multiply(uint32_t m, const std::vector<float>& s, const std::vector<float>& x, std::vector<float>* y) {
    y->assign(size_t(m) * m, 0.0f);
    for (uint32_t i = 0; i < m; ++i) {
        float* row = y->data() + size_t(i) * m;
        for (uint32_t k = 0; k < m; ++k) {
            const float factor = s[size_t(i) * m + k];
            const float* source = x.data() + size_t(k) * m;
            for (uint32_t j = 0; j < m; ++j)
                row[j] += factor * source[j];
        }
    }
}

void Transpose(uint32_t m, std::vector<float>* a) {
    for (uint32_t i = 0; i < m; ++i)
        for (uint32_t j = i + 1; j < m; ++j)
            std::swap((*a)[size_t(i) * m + j], (*a)[size_t(j) * m + i]);
}

// x s, as (s x^T)^T for symmetric s.
void MultiplyRight(uint32_t m, const std::vector<float>& s, std::vector<float> x, std::vector<float>* y) {
    Transpose(m, &x);
    Multiply(m, s, x, y);
    Transpose(m, y);
}

} // namespace

void SolveDirichletPoisson(uint32_t m, float screen, const std::vector<float>& rhs, std::vector<float>* out) {
    constexpr double kPi = 3.14159265358979323846;
    // The sine basis: s s = (m + 1) / 2 times the identity.
    std::vector<float> s(size_t(m) * m);
    std::vector<double> eigen(m);
    for (uint32_t j = 0; j < m; ++j) {
        eigen[j] = 2.0 - 2.0 * std::cos(kPi * (j + 1) / (m + 1));
        for (uint32_t k = 0; k < m; ++k)
            s[size_t(j) * m + k] = float(std::sin(kPi * double(j + 1) * double(k + 1) / (m + 1)));
    }
    std::vector<float> a, b;
    Multiply(m, s, rhs, &a);
    MultiplyRight(m, s, a, &b);
    const double scale = (2.0 / (m + 1)) * (2.0 / (m + 1));
    for (uint32_t j = 0; j < m; ++j)
        for (uint32_t k = 0; k < m; ++k)
            b[size_t(j) * m + k] = float(b[size_t(j) * m + k] * scale / (eigen[j] + eigen[k] + screen));
    Multiply(m, s, b, &a);
    MultiplyRight(m, s, a, out);
}
