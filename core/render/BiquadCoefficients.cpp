/*
 * Computes a second-order filter from an equaliser stage, and its level at a given frequency. make
 * works out the terms the kinds share, fills numerator and denominator by kind, and divides
 * everything by a0; levelDB relies on that when it takes the leading denominator term as 1.
 */
#include "core/render/BiquadCoefficients.h"

#include <cmath>
#include <numbers>

namespace cadrillo {

BiquadCoefficients BiquadCoefficients::make(const EQStage& stage, double sampleRate) {
    // At a rate of 48000 a stage at 30000 Hz is computed at 23999. At exactly half the rate the
    // sine would be 0 and the cut filters would lose their damping.
    const double f = stage.frequency > sampleRate / 2 - 1 ? sampleRate / 2 - 1 : stage.frequency;
    const double w0 = 2 * std::numbers::pi * f / sampleRate;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    // Dividing by 40 instead of 20 makes A the square root of the linear gain. The peak filter
    // uses A above and 1 / A below, so its centre reaches A squared: 12 dB gives A near 2 and a
    // gain near 4.
    const double A = std::pow(10.0, stage.gainDB / 40);
    const double Q = stage.q;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (stage.kind) {
        case EQStage::Kind::highPass: {
            const double alpha = sn / (2 * Q);
            b0 = (1 + cs) / 2;
            b1 = -(1 + cs);
            b2 = (1 + cs) / 2;
            a0 = 1 + alpha;
            a1 = -2 * cs;
            a2 = 1 - alpha;
            break;
        }
        case EQStage::Kind::lowPass: {
            const double alpha = sn / (2 * Q);
            b0 = (1 - cs) / 2;
            b1 = 1 - cs;
            b2 = (1 - cs) / 2;
            a0 = 1 + alpha;
            a1 = -2 * cs;
            a2 = 1 - alpha;
            break;
        }
        case EQStage::Kind::peak: {
            const double alpha = sn / (2 * Q);
            b0 = 1 + alpha * A;
            b1 = -2 * cs;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * cs;
            a2 = 1 - alpha / A;
            break;
        }
        case EQStage::Kind::lowShelf: {
            // This is 2 * sqrt(A) * alpha for a slope of 1; the stage's q plays no part in either
            // shelf.
            const double beta = 2 * std::sqrt(A) * (sn / 2) * std::numbers::sqrt2;
            b0 = A * ((A + 1) - (A - 1) * cs + beta);
            b1 = 2 * A * ((A - 1) - (A + 1) * cs);
            b2 = A * ((A + 1) - (A - 1) * cs - beta);
            a0 = (A + 1) + (A - 1) * cs + beta;
            a1 = -2 * ((A - 1) + (A + 1) * cs);
            a2 = (A + 1) + (A - 1) * cs - beta;
            break;
        }
        case EQStage::Kind::highShelf: {
            const double beta = 2 * std::sqrt(A) * (sn / 2) * std::numbers::sqrt2;
            b0 = A * ((A + 1) + (A - 1) * cs + beta);
            b1 = -2 * A * ((A - 1) + (A + 1) * cs);
            b2 = A * ((A + 1) + (A - 1) * cs - beta);
            a0 = (A + 1) - (A - 1) * cs + beta;
            a1 = 2 * ((A - 1) - (A + 1) * cs);
            a2 = (A + 1) - (A - 1) * cs - beta;
            break;
        }
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double BiquadCoefficients::levelDB(double w) const {
    const double c1 = std::cos(w), c2 = std::cos(2 * w);
    const double s1 = std::sin(w), s2 = std::sin(2 * w);
    // Real and imaginary parts of both polynomials on the unit circle. The imaginary signs are
    // left out because the parts are squared. A numerator of 0, as for a high-pass at w = 0, gives
    // minus infinity.
    const double nr = b0 + b1 * c1 + b2 * c2;
    const double ni = b1 * s1 + b2 * s2;
    const double dr = 1 + a1 * c1 + a2 * c2;
    const double di = a1 * s1 + a2 * s2;
    return 10 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

}  // namespace cadrillo
