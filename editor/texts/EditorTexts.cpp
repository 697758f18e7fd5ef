/*
 * Builds the editor's labels from fixed English/Portuguese pairs, choosing one through
 * pickLanguageText for plain labels and composeHelpText for help entries. The index lookups clamp
 * their argument, so any int yields an existing entry. The macro pair converts between 0..1 knob
 * values and percent text, and typed text that holds no number leaves the value unchanged.
 */
#include "editor/texts/EditorTexts.h"

#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/state/TypedNumber.h"

#include <array>

namespace editor_texts
{
namespace
{
// Both members point to string literals with static storage, which lets the tables below be
// constexpr arrays.
struct TextPair
{
    const char* english;
    const char* portuguese;
};

juce::String pick (const TextPair& pair)
{
    return pickLanguageText (pair.english, pair.portuguese);
}

// Entries are in knob order 0..5. The array length comes from numMacroKnobs, so the entry count
// must change whenever that constant does.
constexpr std::array<TextPair, numMacroKnobs> macroCaptions { {
    { "TONE", "TIMBRE" },
    { "LOW END", "GRAVES" },
    { "MOVEMENT", "MOVIMENTO" },
    { "EDGE", "ATAQUE" },
    { "AMBIENCE", "AMBIÊNCIA" },
    { "MIX", "MIX" },
} };

constexpr std::array<TextPair, numScenes> sceneNames { {
    { "STUDIO SESSION", "SESSÃO DE ESTÚDIO" },
    { "LIVE ARENA", "ARENA AO VIVO" },
    { "VINTAGE 74", "VINTAGE 74" },
    { "MODERN METAL", "METAL MODERNO" },
    { "DREAM AMBIENT", "AMBIENTE ONÍRICO" },
    { "PROGRESSIVE", "PROGRESSIVO" },
    { "CYBER BASS", "BAIXO CYBER" },
    { "FRETLESS EMOTION", "EMOÇÃO FRETLESS" },
    { "FINGER SOUL", "SOUL DOS DEDOS" },
    { "SLAP MASTER", "MESTRE DO SLAP" },
} };

constexpr std::array<TextPair, 3> modeButtonTexts { {
    { "LIVE\nREAL BASS", "AO VIVO\nBAIXO REAL" },
    { "HYBRID\nBASS + NEURAL", "HÍBRIDO\nBAIXO + NEURAL" },
    { "SYNTH\nNEURAL INSTRUMENT", "SYNTH\nINSTRUMENTO NEURAL" },
} };

const HelpEntry sceneHelpEnglish {
    "Cognitive Snapshot / Full preset",
    "Loads a complete scene: mode, Engine, DNA, macros, modules, EQ and internal controls.",
    "Each snapshot is a ready-made musical intention, not just an EQ curve.",
    "Choose one as a starting point, then use A-D and CAPTURE for your own sounds."
};

const HelpEntry sceneHelpPortuguese {
    "Cognitive Snapshot / Preset completo",
    "Carrega uma cena sonora inteira, não apenas um EQ: modo, Engine, DNA, macros, módulos e controles internos mudam em conjunto.",
    "Cada nome representa uma intenção pronta, como Studio Session, Modern Metal, Dream Ambient ou Slap Master.",
    "Escolha uma cena como ponto de partida. A troca é instantânea; use os slots A–D e CAPTURE para armazenar suas próprias alterações."
};

const HelpEntry tipsHelpEnglish {
    "TIPS / Contextual help",
    "Turns all explanatory balloons on or off and saves that preference with the plugin state.",
    "It never changes audio, DSP, presets or learning.",
    "Leave it ON while learning VELMORA; turn it OFF for a cleaner performance view."
};

const HelpEntry tipsHelpPortuguese {
    "TIPS / Ajuda contextual",
    "Liga ou desliga todos os balões explicativos da interface. A preferência fica salva junto do estado do plugin.",
    "Não altera absolutamente nada no áudio, no DSP, nos presets ou no aprendizado do instrumento.",
    "Deixe ON enquanto conhece o VELMORA; mude para OFF quando já dominar os controles ou durante uma apresentação."
};

const HelpEntry learnHelpEnglish {
    "LEARN TONE / Instrument profile",
    "Learns 30 seconds of usable signal, including band balance, dynamics and noise floor. Silence does not count.",
    "Creates a persistent profile that DORIEL can use for more personal decisions.",
    "Play softly, loudly and over the whole neck. Learn again after changing bass, strings, pickups or gain."
};

const HelpEntry learnHelpPortuguese {
    "LEARN TONE / Perfil do instrumento",
    "Registra 30 segundos de sinal realmente utilizável. O silêncio não entra na contagem. Aprende o equilíbrio das cinco bandas, a faixa dinâmica e o piso de ruído.",
    "Cria um perfil persistente do seu baixo; o Engine DORIEL usa esse perfil para tomar decisões mais personalizadas sem mover seus controles.",
    "Toque forte, suave e em diferentes regiões do braço. Repita o processo sempre que trocar de baixo, cordas, captadores, ganho da interface ou técnica principal."
};
} // namespace

juce::String learnButtonText (bool learning, float learnProgress, bool profileReady)
{
    if (learning)
    {
        // Seconds left are rounded from the remaining fraction of 30: progress 0.1 gives
        // roundToInt(27.0) = 27. Progress past 1 would go negative and is held at 0.
        const auto secondsLeft = juce::jmax (0, juce::roundToInt ((1.0f - learnProgress) * 30.0f));
        return pickLanguageText ("LEARNING / ", "APRENDENDO / ") + juce::String (secondsLeft) + "s";
    }

    return profileReady ? "PROFILE CAPTURED" : "START LEARN / 30 SECONDS";
}

juce::String learnButtonIdleText()
{
    return pickLanguageText ("LEARN TONE - 30s", "APRENDER TIMBRE - 30s");
}

juce::String macroCaption (int knob)
{
    // The clamp maps -3 to TONE and 9 to MIX, so an out-of-range index never reads past the table.
    return pick (macroCaptions[(size_t) juce::jlimit (0, numMacroKnobs - 1, knob)]);
}

juce::String sceneName (int scene)
{
    return pick (sceneNames[(size_t) juce::jlimit (0, numScenes - 1, scene)]);
}

juce::String modeButtonText (int button)
{
    return pick (modeButtonTexts[(size_t) juce::jlimit (0, 2, button)]);
}

juce::String macroValueText (double value)
{
    // The value is scaled to percent and rounded to a whole number: 0.333 gives "33%".
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

double macroValueFromText (const juce::String& text, double unchanged)
{
    const auto percent = readTypedNumber (text);
    // An empty result keeps the caller's value. Otherwise the typed number is read as percent and
    // divided by 100, and any clamping is left to the knob.
    return percent.has_value() ? *percent / 100.0 : unchanged;
}

juce::String soundControlsTitle()
{
    return pickLanguageText ("SOUND CONTROLS / PERSONALITY", "CONTROLES DE SOM / PERSONALIDADE");
}

juce::String sceneHelpText()
{
    return composeHelpText (sceneHelpEnglish, sceneHelpPortuguese);
}

juce::String tipsHelpText()
{
    return composeHelpText (tipsHelpEnglish, tipsHelpPortuguese);
}

juce::String learnHelpText()
{
    return composeHelpText (learnHelpEnglish, learnHelpPortuguese);
}

juce::String savePresetDialogTitle()
{
    return pickLanguageText ("Save VELMORA preset", "Salvar preset do VELMORA");
}

juce::String loadPresetDialogTitle()
{
    return pickLanguageText ("Load VELMORA preset", "Carregar preset do VELMORA");
}

// The file name sits between two language pieces. Both are picked under the same current language,
// so the sentence never mixes languages.
juce::String replacePresetQuestion (const juce::String& fileName)
{
    return pickLanguageText ("A preset named ", "Já existe um preset chamado ") + fileName
         + pickLanguageText (" already exists. Replace it?", ". Substituir?");
}

juce::String presetWriteFailedMessage (const juce::String& fileName)
{
    return pickLanguageText ("The preset could not be saved as ", "Não foi possível salvar o preset como ")
         + fileName + pickLanguageText (". Choose another folder or name.", ". Escolha outra pasta ou outro nome.");
}
} // namespace editor_texts
