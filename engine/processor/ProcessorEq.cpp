#include "engine/processor/TovakAudioProcessor.h"
#include "engine/dsp/FloatCompare.h"

namespace
{
struct EqBand
{
    double centreHz;
    double q;
};

constexpr EqBand eqBands[TovakAudioProcessor::numBands] {
    { 55.0, 0.72 }, { 120.0, 1.0 }, { 350.0, 1.0 }, { 1200.0, 1.0 }, { 4500.0, 0.72 }
};

/** Samples between two exact coefficient sets while a band's gain glides;
    the coefficients move in a straight line between them. */
constexpr int eqGlideStep = 32;
} // namespace

juce::IIRCoefficients TovakAudioProcessor::eqBandCoefficients (int band, float gainDb) const noexcept
{
    // A band centred at or above half the sample rate (the air band below
    // 9 kHz) would be unstable: such a band is moved down to 0.45 x the rate.
    const auto highestCentre = 0.45 * currentSampleRate;
    const auto gain = juce::Decibels::decibelsToGain (gainDb);
    const auto centre = juce::jmin (eqBands[band].centreHz, highestCentre);
    return juce::IIRCoefficients::makePeakFilter (currentSampleRate, centre, eqBands[band].q, juce::jmax (gain, 1.0e-15f));
}

void TovakAudioProcessor::setEqBand (int band, float gainDb)
{
    const auto coefficients = eqBandCoefficients (band, gainDb);
    eqFilters[0][band].setCoefficients (coefficients);
    eqFilters[1][band].setCoefficients (coefficients);
    eqGainDb[(size_t) band].forget();
    eqGainDb[(size_t) band].set (gainDb);
}

void TovakAudioProcessor::updateEqCoefficients()
{
    for (int band = 0; band < numBands; ++band)
        setEqBand (band, eqParameters[(size_t) band]->load());
}

void TovakAudioProcessor::applyEq (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    // Each band's gain glides toward its parameter; while it moves, the
    // coefficients follow it sample by sample. A peaking band at exactly 0 dB
    // is the identity and is skipped; its state stays at zero as it would in
    // the identity filter, so it is cleared when the band comes back.
    const auto share = blockGlideShare;

    // The first block after a prepare plays the bands as they are set then
    // (a host may restore a state between the prepare and the first block).
    if (firstBlockAfterPrepare)
        updateEqCoefficients();

    for (int band = 0; band < numBands; ++band)
    {
        auto& gainDb = eqGainDb[(size_t) band];
        gainDb.glideToward (eqParameters[(size_t) band]->load(), share);

        if (! gainDb.isMoving())
        {
            if (! float_compare::exactlyEqual (gainDb.getTarget(), 0.0f))
                for (int channel = 0; channel < numChannels; ++channel)
                    eqFilters[channel][band].process (buffer.getWritePointer (channel), numSamples);

            continue;
        }

        if (float_compare::exactlyEqual (gainDb.getStart(), 0.0f))
            for (auto& channel : eqFilters)
                channel[band].reset();

        const auto course = gainDb.course (numSamples);

        for (int start = 0; start < numSamples; start += eqGlideStep)
        {
            const auto length = juce::jmin (eqGlideStep, numSamples - start);
            const auto coefficients = eqBandCoefficients (band, course.at (start + length - 1));

            for (int channel = 0; channel < numChannels; ++channel)
                eqFilters[channel][band].processMovingTo (buffer.getWritePointer (channel, start), length, coefficients);
        }

        // A channel the block lacks keeps up with the coefficients.
        for (int channel = numChannels; channel < 2; ++channel)
            eqFilters[channel][band].setCoefficients (eqFilters[0][band].getCoefficients());

        gainDb.finish();
    }
}
