/*
 * Lets the user recall four snapshot slots, store the current setting into the selected slot, and
 * ask the editor to open the advanced view. selectedSlot follows the processor's active snapshot
 * in refreshSlots and is the slot CAPTURE writes to. armedSlot and the Timer form a two-click
 * confirmation: the first click arms and starts a 2.5 second timer, and a second click for the
 * same slot saves. Slot clicks and the ADVANCED button disarm first, and the editor's callbacks
 * run after the processor has acted.
 */
#include "editor/panels/CognitiveSnapshotComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/Palette.h"
#include "editor/kit/UiMetrics.h"
#include "editor/lookandfeel/ControlStyling.h"
#include "editor/texts/EditorTexts.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>

namespace
{
const HelpEntry captureHelpEnglish {
    "CAPTURE / Save snapshot",
    "Stores the current scene in the selected A-D slot.",
    "Replaces that slot while the permanent LEARN TONE profile remains separate.",
    "First click arms for 2.5 seconds; second click confirms the save."
};

const HelpEntry captureHelpPortuguese {
    "CAPTURE / Salvar snapshot",
    "Salva os parâmetros atuais no slot A–D selecionado, junto com os dados de medição da sessão.",
    "Substitui a cena desse slot pela personalidade que você criou; o perfil permanente do LEARN TONE permanece separado.",
    "O primeiro clique arma a gravação por 2,5 segundos; o segundo confirma. Isso evita sobrescrever um som por acidente."
};

const HelpEntry advancedHelpEnglish {
    "ADVANCED / DNA Lab",
    "Opens DNA material, six modules, raw conditioning, tracking, octave and five-band EQ.",
    "Lets you take apart or exaggerate the Engine recipe.",
    "Use after finding a personality with macros; close with CLOSE, Esc or Ctrl/Cmd+D."
};

const HelpEntry advancedHelpPortuguese {
    "ADVANCED / Laboratório de DNA",
    "Abre o mecanismo por trás dos seis macros: material de DNA, seis módulos, condicionamento bruto, "
    "rastreamento, oitava e EQ de cinco bandas.",
    "Permite desmontar ou exagerar a receita do Engine sem abandonar a experiência principal.",
    "Use depois de encontrar uma personalidade com os macros. Feche com CLOSE, Esc ou Ctrl/Cmd+D; "
    "seus ajustes permanecem ativos."
};

juce::String slotLetter (int slot)
{
    // 'A' plus the slot: 0 gives "A" and 3 gives "D".
    return juce::String::charToString ((juce::juce_wchar) ('A' + slot));
}
} // namespace

juce::String snapshotSlotButtonText (int slot, const juce::String& storedName)
{
    // Clamped so the letter and the Portuguese name stay within A..D; slot 7 shows as D.
    slot = juce::jlimit (0, CognitiveSnapshotComponent::numSlotButtons - 1, slot);
    // In Portuguese a slot shows its scene's Portuguese name, whatever name it holds.
    const auto name = UiLanguage == 1 ? editor_texts::sceneName (slot) : storedName;
    // Example: slot 2 with the stored name "Warm", in English, gives "C", a line feed and "Warm".
    return slotLetter (slot) + "\n" + name;
}

juce::String snapshotCaptureButtonText (bool armed, int slot)
{
    if (! armed)
        return pickLanguageText ("CAPTURE", "CAPTURAR");

    // A negative slot shows as A.
    return pickLanguageText ("CONFIRM / ", "CONFIRMAR / ") + slotLetter (std::max (0, slot));
}

//==============================================================================
CognitiveSnapshotComponent::CognitiveSnapshotComponent (TovakAudioProcessor& p) : processor (p)
{
    // The editor parks the keyboard focus here when the DNA Lab closes; none
    // of the buttons may take it, or Return and space would click them.
    setWantsKeyboardFocus (true);

    for (int i = 0; i < numSlotButtons; ++i)
    {
        auto& button = slotButtons[(size_t) i];
        // Clicks do not toggle; refreshSlots sets the toggle state from the processor's active
        // slot.
        button.setClickingTogglesState (false);
        button.setWantsKeyboardFocus (false);
        colourTextButton (button, Palette::panel, Palette::secondaryText);
        button.onClick = [this, i] { slotClicked (i); };
        addAndMakeVisible (button);
    }

    captureButton.setWantsKeyboardFocus (false);
    colourTextButton (captureButton, Palette::panel, Palette::hot);
    captureButton.onClick = [this] { captureClicked(); };
    addAndMakeVisible (captureButton);

    advancedButton.setWantsKeyboardFocus (false);
    colourTextButton (advancedButton, Palette::panel, Palette::accent);
    advancedButton.onClick = [this] { advancedClicked(); };
    addAndMakeVisible (advancedButton);

    setHelpTexts();
    // The active snapshot may lie outside 0..3, and clamping keeps CAPTURE on a real slot.
    selectedSlot = juce::jlimit (0, numSlotButtons - 1, processor.getActiveCognitiveSnapshot());
    refreshSlots();
}

void CognitiveSnapshotComponent::setHelpTexts()
{
    for (int i = 0; i < numSlotButtons; ++i)
        slotButtons[(size_t) i].setTooltip (getSnapshotHelpText ((std::size_t) i));

    captureButton.setTooltip (composeHelpText (captureHelpEnglish, captureHelpPortuguese));
    advancedButton.setTooltip (composeHelpText (advancedHelpEnglish, advancedHelpPortuguese));
}

void CognitiveSnapshotComponent::refreshSlots()
{
    const auto active = processor.getActiveCognitiveSnapshot();

    // An active slot outside 0..3 leaves selectedSlot as it was and highlights no button.
    if (active >= 0 && active < numSlotButtons)
        selectedSlot = active;

    for (int i = 0; i < numSlotButtons; ++i)
    {
        auto& button = slotButtons[(size_t) i];
        const auto isActive = active == i;
        button.setButtonText (snapshotSlotButtonText (i, processor.getCognitiveSnapshotName (i)));

        if (isActive)
            colourTextButton (button, Palette::accent.withAlpha ((juce::uint8) 0x1f), Palette::accent);
        else
            colourTextButton (button, Palette::panel, Palette::secondaryText);

        button.setToggleState (isActive, juce::dontSendNotification);
    }

    // While a capture is armed, the CONFIRM label stays.
    if (armedSlot < 0)
        captureButton.setButtonText (snapshotCaptureButtonText (false, selectedSlot));
}

void CognitiveSnapshotComponent::refreshLanguage()
{
    // Labels CAPTURE by its armed state here, since refreshSlots below leaves an armed label
    // alone.
    captureButton.setButtonText (snapshotCaptureButtonText (armedSlot >= 0, selectedSlot));
    advancedButton.setButtonText (pickLanguageText ("ADVANCED", "AVANÇADO"));
    setHelpTexts();
    refreshSlots();
    repaint();
}

void CognitiveSnapshotComponent::slotClicked (int slot)
{
    // Disarming first means a later CAPTURE click must arm again for the new slot before it can
    // save.
    disarmCapture();
    selectedSlot = slot;
    processor.recallCognitiveSnapshot (selectedSlot);

    if (onSnapshotRecalled)
        onSnapshotRecalled (selectedSlot);

    // refreshSlots re-reads the active slot from the processor, so the highlight follows what the
    // recall set.
    refreshSlots();
}

void CognitiveSnapshotComponent::advancedClicked()
{
    disarmCapture();

    if (onAdvanced)
        onAdvanced();
}

void CognitiveSnapshotComponent::captureClicked()
{
    // Only a second click for the same slot saves. An armedSlot of -1 never equals a selected slot
    // of 0..3.
    if (selectedSlot == armedSlot)
    {
        processor.captureCognitiveSnapshot (selectedSlot);

        if (onSnapshotCaptured)
            onSnapshotCaptured (selectedSlot);

        // Disarming before refreshSlots lets refreshSlots write the plain CAPTURE label, and it
        // reads the slot names after the capture.
        disarmCapture();
        refreshSlots();
        return;
    }

    // A first click, or an armed state left behind by a change of the
    // selected slot: arm (again) for the slot selected now.
    armedSlot = selectedSlot;
    captureButton.setButtonText (snapshotCaptureButtonText (true, selectedSlot));
    colourTextButton (captureButton, Palette::hot.withAlpha ((juce::uint8) 0x26), Palette::hot);
    // Restarting the timer on a re-arm gives a full 2.5 seconds from this click.
    startTimer (armMilliseconds);
}

void CognitiveSnapshotComponent::disarmCapture()
{
    // Stopping the timer makes every arming end in one disarm, whether by timeout, confirmation or
    // another click.
    stopTimer();
    armedSlot = -1;
    captureButton.setButtonText (snapshotCaptureButtonText (false, selectedSlot));
    colourTextButton (captureButton, Palette::panel, Palette::hot);
}

void CognitiveSnapshotComponent::timerCallback()
{
    disarmCapture();
}

void CognitiveSnapshotComponent::resized()
{
    const auto s = UiMetrics::forComponent (*this).scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };

    const auto pad = r (12.0f);
    const auto w = std::max (0, getWidth() - 2 * pad);
    const auto h = std::max (0, getHeight() - 2 * pad);
    // Example at s = 1 in a 300 × 160 panel: pad 12, w 276, h 136, a title band of 46 and a button
    // row of 38. That leaves slotArea 52, with slot buttons 46 high at y 58 and 6 free below them.
    const auto hb = std::min (h, juce::roundToInt (4.0f * s + 42.0f * s)); // the section title's band
    const auto bh = std::min (h - hb, r (38.0f));
    const auto slotArea = h - hb - bh;
    const auto sh = slotArea - std::min (slotArea, r (6.0f));
    const auto y1 = pad + hb;

    const auto g = std::max (2, r (5.0f));
    // Four slot widths with three gaps: (276 - 15) / 4 = 65 in the example.
    const auto sw = std::max (0, (w - 3 * g) / 4);

    auto x = pad;
    auto rem = w;

    for (int i = 0; i < numSlotButtons; ++i)
    {
        const auto last = i == numSlotButtons - 1;
        // The last slot takes what is left, 66 in the example, so integer division leaves no gap
        // at the right edge.
        const auto width = last ? rem : std::min (rem, sw);
        slotButtons[(size_t) i].setBounds (x, y1, width, sh);

        if (! last)
        {
            // Gaps shrink when little width remains, so no button starts past the area.
            const auto gap = std::min (g, rem - width);
            x += width + gap;
            rem -= width + gap;
        }
    }

    const auto y2 = pad + hb + slotArea;
    // CAPTURE gets half of what is left after one gap, 135 in the example. ADVANCED gets the rest:
    // 136 wide at x 152.
    const auto cw = std::min (w, (w - g) / 2);
    const auto gapAfterCapture = std::min (g, w - cw);
    captureButton.setBounds (pad, y2, std::max (0, cw), bh);
    advancedButton.setBounds (pad + cw + gapAfterCapture, y2, std::max (0, w - cw - gapAfterCapture), bh);
}

void CognitiveSnapshotComponent::paint (juce::Graphics& g)
{
    const auto metrics = UiMetrics::forComponent (*this);
    const auto bounds = getLocalBounds().toFloat();

    drawCachedTitledPanelCard (cardLayer, g, bounds, metrics, Palette::hot, true, 0.28f,
                               pickLanguageText ("COGNITIVE SNAPSHOTS / QUICK RECALL", "SNAPSHOTS COGNITIVOS / RECUPERAÇÃO RÁPIDA"));
}
