/*
 * Builds the bilingual help text for the editor's controls. Each kind of control has a table of
 * English and Portuguese entry pairs, and each kind has a public getter. The getter clamps the
 * incoming index into its table, reads the language from the global UiLanguage at call time, and
 * formats the chosen entry into a titled four-line block. English and Portuguese formatting sit in
 * separate named namespaces that differ only in their section labels, and the Portuguese path
 * decodes every string from UTF-8 so accented text survives. Most getters go through composePair
 * and use the stored titles; the snapshot, DNA, module and module-mix getters build or extend the
 * title themselves. Nothing is cached, so a language change shows on the next call.
 */
#include "editor/texts/HelpTexts.h"

#include "editor/texts/UiLanguage.h"

#include <algorithm>
#include <array>

namespace english
{
// Formats the English block as the title line followed by three labelled lines in a fixed order:
// WHAT IT IS, IN THE SOUND, HOW TO USE. For example, the title "TONE / Harmonic colour" yields
// "TONE / Harmonic colour\nWHAT IT IS: ..." and ends with the HOW TO USE line, with no trailing
// newline.
juce::String composeHelpText (const juce::String& title, const juce::String& whatItIs,
                              const juce::String& inTheSound, const juce::String& howToUse)
{
    // The labels are added even when a section string is empty. The result therefore always has
    // the title plus three labelled lines, unless a piece itself contains a newline. Callers that
    // split or measure the text can rely on this layout.
    return title
         + "\nWHAT IT IS: " + whatItIs
         + "\nIN THE SOUND: " + inTheSound
         + "\nHOW TO USE: " + howToUse;
}
} // namespace english

namespace portuguese
{
// Portuguese twin of the English formatter. The layout is identical and only the three section
// labels change, so the display code can treat both results the same way.
juce::String composeHelpText (const juce::String& title, const juce::String& whatItIs,
                              const juce::String& inTheSound, const juce::String& howToUse)
{
    // The labels are decoded with fromUTF8 because one of them contains an accented capital. The
    // four parts passed in are expected to be juce::String values the caller has already decoded.
    return title
         + juce::String::fromUTF8 ("\nO QUE É: ") + whatItIs
         + juce::String::fromUTF8 ("\nNO SOM: ") + inTheSound
         + juce::String::fromUTF8 ("\nCOMO USAR: ") + howToUse;
}
} // namespace portuguese

namespace
{
// Reads the global UiLanguage on every call, so switching language needs nothing rebuilt here. The
// value 1 selects Portuguese; every other value, including unexpected ones, falls back to English.
bool portugueseSelected() { return UiLanguage == 1; }

// The title is passed separately from the entry so callers can use the stored English title,
// extend it (the DNA prefix, the module suffix) or replace it (the snapshot letter, the module MIX
// name).
juce::String composeEnglish (const HelpEntry& e, const juce::String& title)
{
    // English table strings are handed on as they are and converted by the juce::String
    // constructor. The Portuguese path instead decodes each field from UTF-8.
    return english::composeHelpText (title, e.whatItIs, e.inTheSound, e.howToUse);
}

// Portuguese counterpart of composeEnglish. The title again comes from the caller already decoded,
// while the three body fields are decoded here.
juce::String composePortuguese (const HelpEntry& e, const juce::String& title)
{
    // Each body field goes through fromUTF8 because the Portuguese table text carries accented
    // characters. The entry's own title field is never read here; only the title argument is used.
    return portuguese::composeHelpText (title,
                                        juce::String::fromUTF8 (e.whatItIs),
                                        juce::String::fromUTF8 (e.inTheSound),
                                        juce::String::fromUTF8 (e.howToUse));
}

/** An entry pair whose titles are held whole in both languages. */
struct EntryPair
{
    // English text for the control. Its title is either complete, a bare name that a getter
    // extends, or null when a getter supplies the whole title itself.
    HelpEntry english;
    // Portuguese text for the same control, stored as UTF-8 and decoded only when composed. Where
    // present, these titles are complete and used as they stand; the module MIX getter uses the
    // English module name instead.
    HelpEntry portuguese;
};

// Shorthand for controls whose stored titles are used unchanged. Passing both halves on means the
// language choice is made in a single place.
juce::String composePair (const EntryPair& pair)
{
    // Unqualified lookup from inside the unnamed namespace finds the global two-entry
    // composeHelpText declared before this point, not the per-language overloads in the named
    // namespaces. The call therefore depends on that earlier declaration.
    return composeHelpText (pair.english, pair.portuguese);
}

// Maps any out-of-range index to the table's last entry instead of reading past the end. N must be
// at least 1, because with N of 0 the expression N - 1 would wrap to the largest size_t.
template <std::size_t N>
const EntryPair& lastClamped (const std::array<EntryPair, N>& table, std::size_t index)
{
    // Example: with the six macro entries, index 9 gives min(9, 5) = 5, so the MIX entry is
    // returned; index 2 stays 2 and returns MOVEMENT. The reference points into a static table, so
    // it remains valid after the call.
    return table[std::min (index, N - 1)];
}

//==============================================================================
const std::array<EntryPair, 3> modeEntries {{
    { { "LIVE / Real bass",
        "Your physical interface input is the main instrument; the internal MIDI synth is not added.",
        "Preserves the direct bass response through conditioning, Engine, DNA, modules, EQ and output.",
        "Use for a plugged-in bass. If nothing reacts, check the input channel and AUDIO IN meter." },
      { "LIVE / Baixo real",
        "A entrada física da sua interface é o instrumento principal. O sintetizador MIDI interno não é acrescentado ao sinal.",
        "Preserva a resposta direta do seu baixo e ainda passa pelo condicionamento, Engine, DNA, módulos, EQ e OUTPUT.",
        "Use para tocar ou gravar um baixo conectado. Se nada reagir, verifique o canal de entrada e o medidor AUDIO IN no rodapé." } },
    { { "HYBRID / Bass + neural",
        "Keeps real bass audible and adds MIDI. Tracked octaver and layers can follow detected notes.",
        "Keeps your attack and identity while adding sub, harmonics or synthetic texture.",
        "Send MIDI for the synth voice and play clean, stable notes for tracking." },
      { "HYBRID / Baixo + Neural",
        "Mantém o baixo real audível e acrescenta o instrumento MIDI. O octaver e as camadas rastreadas podem seguir a nota detectada no baixo.",
        "Preserva o ataque e a identidade do instrumento físico enquanto acrescenta subgrave, harmônicos ou textura sintética.",
        "Use quando quiser um baixo maior. Envie notas MIDI para ouvir o sintetizador MIDI; toque notas limpas e estáveis para as camadas rastreadas." } },
    { { "SYNTH / Neural instrument",
        "The physical input feeds analysis, tuner and the tracked neural layer; its dry bass signal is not audible. MIDI can also play the instrument.",
        "Turns VELMORA into a neural instrument: your bass can trigger the sound, while MIDI remains available for composition.",
        "Select SYNTH, connect the bass, play clean notes and raise SYNTH LAYER in Advanced if needed. A MIDI keyboard can play it too." },
      { "SYNTH / Instrumento Neural",
        "A entrada física alimenta os medidores, o afinador e a camada neural rastreada; o baixo seco não fica audível. MIDI também pode tocar o instrumento.",
        "Transforma o VELMORA em um instrumento neural: seu baixo pode disparar o som, e MIDI continua disponível para composição.",
        "Selecione SYNTH, conecte o baixo, toque notas limpas e aumente SYNTH LAYER no Advanced se necessário. Um teclado MIDI também funciona." } },
}};

// Indexed by the macroKnob argument of getMacroHelpText. Any index of 6 or more lands on the MIX
// entry through lastClamped.
const std::array<EntryPair, 6> macroEntries {{
    { { "TONE / Harmonic colour",
        "Sets the harmonic colour of the Engine: saturation hardness, drive amount and synth layer brightness.",
        "Low settings stay round and dark; high settings add harmonics and bite.",
        "Start near 50% and raise it until the notes speak through the mix." },
      { "TIMBRE / Superfície harmônica",
        "Define a cor harmônica do Engine, de 0 a 100%: a dureza da saturação, a quantidade proposta para o DRIVE e o brilho da camada de synth dependem dele.",
        "Valores baixos deixam o som redondo e escuro; valores altos acrescentam harmônicos, mordida e definição nos médios.",
        "Comece perto de 50% e aumente até as notas aparecerem na mixagem. Se ficar áspero, volte um pouco ou experimente outro DNA." } },
    { { "LOW END / Engine weight",
        "Sets the low-band weight of the Engine and the amount it proposes for the octaver.",
        "More weight thickens the fundamental and raises the tracked sub.",
        "Raise it for a fuller bottom; lower it when the kick already fills the low end." },
      { "GRAVES / Peso do som",
        "Controla o peso da faixa grave dentro do Engine e a quantidade proposta para o OCTAVER, de 0 a 100%.",
        "Mais peso engrossa a fundamental, reforça o subgrave rastreado e deixa a base da mixagem mais larga.",
        "Aumente para um grave mais cheio; reduza quando o bumbo e o baixo disputarem o mesmo espaço. Confira em volume moderado." } },
    { { "MOVEMENT / Modulation",
        "Sets how much the envelope filter, chorus and stereo width of the Engine move the sound.",
        "Low values stay still; high values add wah, chorus motion and width.",
        "Raise it slowly on sustained notes; keep it low for tight grooves." },
      { "MOVIMENTO / Modulação",
        "Ajusta o quanto o filtro de envelope, o chorus e a largura estéreo do Engine colocam o som em movimento, de 0 a 100%.",
        "Valores baixos mantêm o baixo estável e centrado; valores altos acrescentam wah dinâmico, ondulação de chorus e mais largura.",
        "Aumente aos poucos tocando notas longas e mantenha baixo em grooves rápidos e precisos. Os graves do chorus continuam em mono." } },
    { { "EDGE / Musical instability",
        "Adds instability: a harder drive character, a more resonant MIDI synth filter and stronger Engine gestures.",
        "Low values stay polite; high values grow grit, squeal and surprise.",
        "Use a little for life; push it with ZANDER for dramatic note reactions." },
      { "ATAQUE / Instabilidade musical",
        "Acrescenta instabilidade musical, de 0 a 100%: endurece o caráter do DRIVE, aumenta a ressonância do filtro do synth MIDI e a força dos gestos do Engine.",
        "Em valores baixos o som fica comportado; em valores altos surgem aspereza, ressonância e reações menos previsíveis a cada nota.",
        "Use pouco para dar vida ao timbre. Com o Engine ZANDER, aumente e toque notas separadas para ouvir gestos mais dramáticos." } },
    { { "AMBIENCE / Depth",
        "Sets the depth of the SPACE module: its level, echo time and feedback.",
        "Adds room and stereo depth while the low end stays dry and focused.",
        "Keep it low in dense mixes; raise it for solos and ambient parts." },
      { "AMBIÊNCIA / Profundidade",
        "Define a profundidade do módulo SPACE, de 0 a 100%: o nível, o tempo dos ecos e a realimentação crescem juntos.",
        "Cria sala e profundidade estéreo; o sinal de ambiência passa por um filtro passa-altas, então o grave continua firme e centrado.",
        "Mantenha baixo em mixagens densas e aumente em solos, introduções ou trechos ambientes. Para silenciar a ambiência, desligue o SPACE no DNA Lab." } },
    { { "MIX / Full personality",
        "Mixes dry conditioned bass with the complete VASK chain.",
        "At zero the Engine is dry; at 100% the full recipe is heard.",
        "Compare at matched volume so loudness is not mistaken for quality." },
      { "MIX / Personalidade completa",
        "Mistura o baixo condicionado seco com a cadeia VASK completa (Engine, módulos e compensação de volume), de 0 a 100%.",
        "Em zero o Engine fica seco e restam só o condicionamento, o EQ e o OUTPUT; em 100% a receita inteira da personalidade é ouvida.",
        "Compare em volume equivalente para não confundir volume com qualidade. O padrão de 80% mantém um pouco do sinal direto." } },
}};

// Indexed by the engine argument of getEngineHelpText. Index 0 is SARDONA, and any index of 4 or
// more shows DORIEL.
const std::array<EntryPair, 5> engineEntries {{
    { { "SARDONA / Organic heat",
        "A warm personality with a biased saturator and a round tone filter.",
        "Adds organic heat and a fuller low band; the heat grows as you dig in.",
        "Raise TONE for more heat and LOW END for more weight." },
      { "SARDONA / Calor orgânico",
        "Personalidade quente, com um saturador assimétrico e um filtro de tom arredondado; é o Engine de fábrica.",
        "Acrescenta calor orgânico e um grave mais cheio que reage à força do toque: quanto mais forte, mais saturação.",
        "Aumente TIMBRE para mais calor e GRAVES para mais peso. É um bom ponto de partida para quase qualquer estilo." } },
    { { "QUORVEN / Clean control",
        "A controlled personality that evens out level and presence while you play.",
        "Keeps notes even and defined with very little colour.",
        "Choose it for clean, consistent lines; raise TONE for more presence." },
      { "QUORVEN / Controle limpo",
        "Personalidade de controle que equilibra o nível das notas e a presença enquanto você toca, como um compressor musical.",
        "Deixa as notas uniformes e definidas, com pouca coloração; os agudos ganham clareza sem tirar o corpo do baixo.",
        "Escolha para linhas limpas e consistentes, em estúdio ou ao vivo. Aumente TIMBRE para mais presença e GRAVES para um controle mais firme." } },
    { { "ZANDER / Controlled chaos",
        "A note-reactive personality with musical BITE, DROP, SQUAWK and FRACTURE gestures.",
        "Combines fuzz, filter, sub and harmonic fragments with controlled variation.",
        "Raise CHAOS and play separate notes to hear each gesture." },
      { "ZANDER / Caos controlado",
        "Personalidade que reage às notas com os gestos musicais BITE, DROP, SQUAWK e FRACTURE, sorteados a cada nova nota.",
        "Combina fuzz, filtro, subgrave e fragmentos harmônicos com variação controlada, enquanto a faixa grave permanece firme.",
        "Aumente ATAQUE (CHAOS) e toque notas separadas para ouvir cada gesto. O volume deste Engine é compensado para baixo; ajuste o OUTPUT se precisar." } },
    { { "OLVANTE / Modern expansion",
        "A wide personality that adds odd harmonics, an echo of the high band and stereo width.",
        "Opens the top end and spreads it out while the lows stay centred.",
        "Raise MOVEMENT and AMBIENCE for more width; check the mix in mono." },
      { "OLVANTE / Expansão moderna",
        "Personalidade de expansão moderna: acrescenta harmônicos ímpares, um eco curto da faixa aguda e largura estéreo.",
        "Abre os agudos e espalha a definição pelo estéreo, enquanto o grave permanece centrado e firme.",
        "Aumente MOVIMENTO e AMBIÊNCIA para mais largura. Confira a mixagem em mono para ter certeza de que o baixo continua presente." } },
    { { "DORIEL / Adaptive profile",
        "An adaptive personality that steers the tone toward a target brightness and your learned profile.",
        "Dull notes gain harmonics and highs; bright notes gain lows and softer highs.",
        "Run LEARN TONE first; without a profile DORIEL acts more gently." },
      { "DORIEL / Perfil adaptativo",
        "Personalidade adaptativa que reequilibra o timbre em tempo real, em direção a um brilho alvo e ao perfil aprendido do seu baixo.",
        "Notas opacas ganham harmônicos e agudos; notas brilhantes ganham grave e agudos mais suaves, e a dinâmica do toque é compensada.",
        "Use LEARN TONE antes para criar o perfil do instrumento. Sem perfil, o DORIEL atua de forma mais suave e reduz o octaver e a camada de synth." } },
}};

// Shared by all four snapshot slots. Both titles are null because getSnapshotHelpText builds a
// title containing the slot letter and never reads the stored one.
const EntryPair snapshotEntry {
    { nullptr,
      "Recalls the complete scene stored in this A-D slot.",
      "Mode, Engine, DNA, macros, modules, EQ and internal controls can all change at once.",
      "Click to recall. Use CAPTURE to save the current sound into this slot." },
    { nullptr,
      "Recupera a cena completa guardada neste slot A–D; um slot ainda não capturado traz a cena de fábrica de mesmo número.",
      "Modo, Engine, DNA, macros, módulos, EQ e controles internos podem mudar todos de uma vez; os níveis dos módulos acompanham em uma transição curta.",
      "Clique para recuperar. Use CAPTURE para salvar o som atual neste slot: o primeiro clique arma a gravação e o segundo confirma." },
};

// English titles are composed from the type name; Portuguese ones are held whole.
const std::array<EntryPair, 10> dnaEntries {{
    { { "TUBE",
        "Adds drive gain and reduces fuzz or synthetic morph.",
        "Warm, rounded tube harmonics.",
        "Choose for body and progressive saturation." },
      { "DNA / Tube",
        "Aumenta o ganho do DRIVE e reduz o fuzz do segundo estágio e o brilho serrilhado da camada de synth.",
        "Harmônicos valvulados quentes e arredondados, com uma saturação que cresce de forma progressiva.",
        "Escolha para corpo e saturação progressiva; combina bem com SARDONA e com o TIMBRE entre 40% e 60%." } },
    { { "TAPE",
        "Keeps the drive lows clean, eases its gain and adds a touch of chorus.",
        "Soft, slightly wobbly tape compression.",
        "Choose for vintage lines that need warmth without fuzz." },
      { "DNA / Tape",
        "Mantém os graves do DRIVE limpos, suaviza um pouco o ganho e acrescenta um toque de chorus.",
        "Compressão macia de fita, com uma leve ondulação nos médios e agudos.",
        "Escolha para linhas vintage que pedem calor sem fuzz, como na cena VINTAGE 74." } },
    { { "GERMANIUM",
        "Adds a second clipping stage that follows TONE and raises drive gain.",
        "Soft, fuzzy germanium clipping.",
        "Choose for vintage fuzz; lower TONE if it gets woolly." },
      { "DNA / Germanium",
        "Acrescenta ao DRIVE um segundo estágio de clipping, proporcional ao TIMBRE, e mais ganho.",
        "Clipping de germânio macio e felpudo, com um fuzz que cresce junto com o TIMBRE.",
        "Escolha para fuzz vintage; se o som embolar, reduza o TIMBRE ou a MIX do DRIVE." } },
    { { "SILICON",
        "Gives the drive the most gain and a hard second clipping stage.",
        "Tight, aggressive silicon distortion.",
        "Choose for rock and metal; tame it with the DRIVE MIX knob." },
      { "DNA / Silicon",
        "Dá ao DRIVE o maior ganho entre os dez tipos e um segundo estágio de clipping mais duro.",
        "Distorção de silício firme e agressiva, com agudos rasgados e o grave preservado pela divisão de bandas do DRIVE.",
        "Escolha para rock e metal, como na cena MODERN METAL; reduza a MIX do DRIVE se ficar excessivo." } },
    { { "ANALOG",
        "Adds chorus and softens the saw of the synth layer.",
        "Smooth analog warmth with gentle movement.",
        "Choose for round, slightly animated tones." },
      { "DNA / Analog",
        "Acrescenta chorus e suaviza a onda serra da camada de synth rastreada.",
        "Calor analógico suave, com um movimento discreto nos agudos enquanto o grave fica centrado.",
        "Escolha para timbres redondos e levemente animados, como na cena SLAP MASTER." } },
    { { "DIGITAL",
        "Opens the synth layer filter and turns its wave into a bright saw.",
        "Precise, bright and synthetic edges.",
        "Choose for modern synth bass; raise the SYNTH MIX to hear more." },
      { "DNA / Digital",
        "Abre o filtro da camada de synth e transforma a sua onda em uma serra brilhante.",
        "Bordas precisas, brilhantes e sintéticas por cima do baixo real.",
        "Escolha para synth bass moderno, como na cena CYBER BASS; aumente a MIX do SYNTH para ouvir mais a camada." } },
    { { "BROKEN",
        "Forces high filter resonance and a hard second drive stage.",
        "Unstable, squealing and broken textures.",
        "Use for effects and noise parts; lower the DRIVE or FILTER MIX to tame it." },
      { "DNA / Broken",
        "Força uma ressonância alta no filtro de envelope e um segundo estágio de drive bem duro.",
        "Texturas instáveis, com chiado e ressonância agressiva, que soam quebradas de propósito.",
        "Use em efeitos, ruídos e trechos experimentais; reduza a MIX do DRIVE ou do FILTER para domar." } },
    { { "CRYSTAL",
        "Adds chorus, ambience and a strong octave-up harmonic to the synth layer.",
        "Clear, shimmering and airy.",
        "Choose for ambient parts and high-register lines." },
      { "DNA / Crystal",
        "Acrescenta chorus, ambiência e um harmônico forte uma oitava acima na camada de synth.",
        "Som cristalino, cintilante e arejado, com profundidade extra.",
        "Escolha para partes ambientes e frases no registro agudo, como na cena DREAM AMBIENT." } },
    { { "NEURAL",
        "Keeps the drive lows clean and sets the synth layer halfway between sine and saw.",
        "A balanced hybrid of real bass and synthetic layer.",
        "Choose as a neutral start for HYBRID mode." },
      { "DNA / Neural",
        "Mantém os graves do DRIVE limpos e coloca a camada de synth no meio do caminho entre seno e serra.",
        "Equilíbrio híbrido entre o baixo real e a camada sintética, sem exagerar em nenhum dos dois.",
        "Escolha como ponto de partida neutro para o modo HYBRID; é o DNA das cenas STUDIO SESSION e PROGRESSIVE." } },
    { { "ORGANIC",
        "Lowers drive gain and character and shortens the ambience tails.",
        "Natural, woody and open.",
        "Choose for fretless, fingerstyle and near-acoustic tones." },
      { "DNA / Organic",
        "Reduz o ganho e o caráter do DRIVE e encurta as caudas da ambiência.",
        "Som natural, amadeirado e aberto, próximo do instrumento sem efeitos.",
        "Escolha para fretless, dedilhado e timbres quase acústicos, como nas cenas FRETLESS EMOTION e FINGER SOUL." } },
}};

// English titles are composed from the module name; Portuguese ones are held whole.
const std::array<EntryPair, 7> moduleEntries {{
    { { "OCTAVER",
        "Tracks the detected note and generates -2, -1 or +1 octave.",
        "Adds foundation or tuned brightness.",
        "Enable, choose SUB OCTAVE and set MIX." },
      { "OCTAVER / Módulo rastreado",
        "Rastreia a nota detectada e gera um seno -2, -1 ou +1 oitava, que segue o volume do seu toque.",
        "Acrescenta fundação no subgrave ou brilho afinado; só soa enquanto a nota é detectada com confiança.",
        "Ative, escolha SUB OCTAVE e ajuste a MIX. Toque notas limpas, uma de cada vez, para um rastreamento estável." } },
    { { "DRIVE",
        "Split-band saturation: the lows below about 135 Hz stay clean while the rest is driven.",
        "Adds grit and harmonics without losing the fundamental.",
        "Enable, pick a DNA type for the flavour and set MIX." },
      { "DRIVE / Saturação segura para graves",
        "Saturação em duas bandas: o grave abaixo de cerca de 135 Hz fica limpo enquanto o restante do sinal é saturado.",
        "Acrescenta aspereza e harmônicos sem perder a fundamental; o DNA escolhido define o ganho e a dureza.",
        "Ative, escolha o tipo de DNA para o sabor da saturação e ajuste a MIX. O macro TIMBRE também aumenta o drive." } },
    { { "FILTER",
        "An envelope-driven band-pass sweep, an auto-wah, from 85 Hz up to a few kHz.",
        "Adds a vocal wah that follows each attack.",
        "Enable, play with dynamics and set MIX." },
      { "FILTER / Wah dinâmico",
        "Filtro passa-banda controlado pelo envelope do sinal (auto-wah), que varre de 85 Hz até cerca de 3,2 kHz, ou 4,5 kHz com a MIX no máximo.",
        "Acrescenta um movimento vocal de wah que acompanha a força de cada ataque.",
        "Ative, toque com dinâmica e ajuste a MIX; MOVIMENTO aumenta a quantidade de filtro proposta pelo Engine." } },
    { { "CHORUS",
        "Modulates only the content above about 155 Hz and keeps the lows in mono.",
        "Adds shimmer and width while the fundamental stays centred.",
        "Enable and set MIX; MOVEMENT speeds it up." },
      { "CHORUS / Movimento seguro para graves",
        "Modula apenas o conteúdo acima de cerca de 155 Hz e mantém os graves em mono.",
        "Acrescenta brilho ondulante e largura estéreo enquanto a fundamental continua centrada e firme.",
        "Ative e ajuste a MIX; MOVIMENTO altera a velocidade e a quantidade. É seguro mesmo em mixagens densas." } },
    { { "SYNTH",
        "A saw, sine and octave-up voice that follows the detected note and your playing level.",
        "Adds a synthetic layer tuned to the bass.",
        "Enable, play clean single notes and set MIX." },
      { "SYNTH / Camada rastreada",
        "Voz de serra, seno e harmônico uma oitava acima que segue a nota detectada e o volume do seu toque.",
        "Acrescenta uma camada sintética afinada com o baixo, suavizada por um passa-baixas que o Engine e o TIMBRE definem.",
        "Ative, toque notas limpas e separadas e ajuste a MIX. O DNA muda a forma de onda; DIGITAL e CRYSTAL a deixam mais brilhante." } },
    { { "SPACE",
        "A short stereo ambience of two cross-fed delay lines with damping.",
        "Adds depth while its high-passed return keeps the lows dry.",
        "Enable and set MIX; AMBIENCE sets time and feedback." },
      { "SPACE / Ambiência segura para graves",
        "Ambiência estéreo curta, feita de duas linhas de atraso realimentadas entre si, com amortecimento dos agudos.",
        "Acrescenta profundidade; o retorno passa por um passa-altas em 145 Hz, então o grave fica seco e firme.",
        "Ative e ajuste a MIX; AMBIÊNCIA define o tempo, a realimentação e a quantidade proposta pelo Engine." } },
    { { "CAB IR",
        "Convolves the signal with a bass cabinet response: five built in, or your own WAV or AIFF file.",
        "Shapes the speaker colour and tames harsh highs.",
        "Pick a cabinet or LOAD WAV, then set MIX." },
      { "CAB IR / Resposta de caixa",
        "Convolui o sinal com a resposta de impulso de uma caixa de baixo: cinco caixas internas ou um arquivo WAV ou AIFF seu.",
        "Dá a cor do alto-falante, arredonda os agudos ásperos e aproxima o som de um amplificador microfonado.",
        "Escolha uma caixa ou use LOAD WAV para carregar a sua e ajuste a MIX. CUSTOM WAV sem arquivo soa como CLEAN STUDIO." } },
}};

/** Each module's neutral MIX point in percent: the default of its Mix parameter. */
constexpr std::array<int, 7> moduleNeutralPercent { 42, 52, 38, 34, 34, 25, 58 };

// One entry serves every module, so both titles are null and the getter prepends the module name.
// The English description is used unchanged for every module. The Portuguese one is rebuilt on
// each call so it can quote that module's entry from moduleNeutralPercent.
const EntryPair moduleMixEntry {
    { nullptr,
      "Scales the amount proposed by the Engine. The factory point preserves the personality recipe.",
      "Below neutral it reduces the module to dry; above neutral it pushes toward maximum effect.",
      "Use 0% or the toggle to silence the module; the default is not simply half effect." },
    { nullptr,
      nullptr, // composed with the module's neutral point
      "Abaixo do ponto de fábrica, reduz o módulo até 0%; acima dele, conduz progressivamente o resultado para mais efeito, atingindo o máximo em 100%.",
      "Não interprete o padrão como metade do efeito: ele é o ponto neutro da personalidade. Use 0% ou a chave para silenciar este módulo." },
};

// Eight input-stage controls indexed by getInputStageHelpText, from INPUT through OUTPUT. Any
// index of 8 or more shows the OUTPUT entry.
const std::array<EntryPair, 8> inputStageEntries {{
    { { "INPUT / Pre-gain",
        "Gain applied to the bass before analysis, tuner and the whole chain.",
        "Sets how hard the signal hits the gate, GRIT and Engine.",
        "Aim for a strong AUDIO IN reading without clipping; 0 dB is unity." },
      { "INPUT / Pré-ganho",
        "Ganho aplicado ao baixo antes da análise, do afinador e de toda a cadeia, de -24 a +18 dB.",
        "Define com que força o sinal chega ao gate, ao GRIT e ao Engine; um nível saudável também deixa o rastreamento de nota mais confiável.",
        "Procure uma leitura forte no medidor AUDIO IN sem clipar. Em 0 dB o nível da interface passa sem alteração." } },
    { { "GATE / Threshold",
        "Soft attenuation threshold for the real-bass path.",
        "Cleans noise but can shorten sustain.",
        "Start near -62 dB and raise only until noise recedes." },
      { "GATE / Limiar",
        "Limiar de atenuação suave do caminho do baixo real, de -80 a -30 dB; abaixo dele o sinal cai cerca de 18 dB.",
        "Limpa ruídos e zumbidos entre as notas, mas pode encurtar a sustentação das notas longas.",
        "Comece perto de -62 dB e aumente apenas até o ruído sumir. No modo SYNTH o gate não atua." } },
    { { "GRIT / Input saturation",
        "Saturation of the bass right after the gate, before the Engine; it also drives the MIDI synth.",
        "Adds warmth at low settings and grit at high ones.",
        "Start at zero and raise it until the attack thickens." },
      { "GRIT / Saturação de entrada",
        "Saturação do baixo logo depois do gate, antes do Engine, de 0 a 100%; também aumenta o drive do synth MIDI.",
        "Em valores baixos acrescenta calor e compressão; em valores altos, aspereza e harmônicos desde a entrada da cadeia.",
        "Comece em zero e aumente até o ataque ganhar corpo. Com ATTACK KEEP alto, parte do sinal original é preservada." } },
    { { "SOUL / MIDI synth colour",
        "Sets how much saw each voice of the MIDI synth carries.",
        "Higher values make MIDI notes brighter and buzzier.",
        "It is heard only with MIDI notes in SYNTH or HYBRID mode." },
      { "SOUL / Cor do synth MIDI",
        "Define a quantidade de onda serra em cada uma das doze vozes do synth MIDI interno, de 0 a 100%.",
        "Valores altos deixam as notas MIDI mais brilhantes e encorpadas; valores baixos, mais redondas e próximas de um seno.",
        "Só é ouvido nos modos SYNTH e HYBRID quando chegam notas MIDI; ajuste de ouvido junto com POWER." } },
    { { "POWER / Pre-Engine force",
        "Level of the bass before the Engine, and of the MIDI synth and its sub.",
        "More power pushes the Engine and modules harder.",
        "Keep it near 55%; raise it for force, then balance with OUTPUT." },
      { "POWER / Força pré-Engine",
        "Nível do baixo antes do Engine, de 0,82 a 1,10 vezes, e também o volume e o subgrave do synth MIDI, de 0 a 100%.",
        "Mais força empurra o Engine e os módulos com mais intensidade, aumentando a saturação e a presença.",
        "Mantenha perto de 55% como referência; aumente para mais força e depois compense com o OUTPUT." } },
    { { "TRACKING / Fast to stable",
        "Balances pitch tracking between fast response and stable notes.",
        "Higher values steady the octaver, synth layer and tuner.",
        "Lower it for fast lines; raise it if the octaver wobbles." },
      { "TRACKING / De rápido a estável",
        "Equilibra o rastreamento de nota entre resposta rápida e estabilidade, de 0 a 100%; o padrão é 68%.",
        "Valores altos deixam o octaver, a camada de synth e o afinador mais firmes; valores baixos acompanham linhas rápidas com menos atraso.",
        "Reduza para passagens rápidas; aumente se o octaver oscilar ou trocar de oitava em notas longas." } },
    { { "ATTACK KEEP / Original signal",
        "Keeps part of the original signal in the GRIT stage instead of saturating it.",
        "Higher values keep the natural attack clear.",
        "Leave it high for definition; lower it for a fully saturated input." },
      { "ATTACK KEEP / Sinal original",
        "Preserva parte do sinal original no estágio GRIT em vez de saturá-lo, de 0 a 100%; em 100% restam só 30% da saturação.",
        "Valores altos mantêm o ataque natural e a definição das notas; valores baixos deixam o GRIT colorir todo o sinal.",
        "Deixe alto para uma definição limpa e reduza quando quiser uma entrada totalmente saturada. Com o GRIT em zero, não tem efeito." } },
    { { "OUTPUT / Final gain",
        "Final gain after the chain and EQ.",
        "Changes loudness only, not tone.",
        "Match the bypassed level and keep peaks below 0 dBFS." },
      { "OUTPUT / Ganho final",
        "Ganho final depois da cadeia e do EQ, de -24 a +6 dB; o padrão é -4 dB.",
        "Muda apenas o volume de saída, não o timbre; serve para compensar Engines e DNAs mais altos ou mais baixos.",
        "Iguale ao volume do sinal sem efeito para comparar com justiça e mantenha os picos abaixo de 0 dBFS." } },
}};

// A single entry with complete titles in both languages. It goes straight through composePair with
// no index to clamp.
const EntryPair subOctaveEntry {
    { "SUB OCTAVE / Tracked interval",
      "Chooses -2, -1 or +1 octave for the tracked OCTAVER module.",
      "It does not transpose the MIDI synth or the Engine synth layer.",
      "Use -1 as a safe baseline; turn OCTAVER off for bypass." },
    { "SUB OCTAVE / Intervalo rastreado",
      "Escolhe -2, -1 ou +1 oitava para o módulo OCTAVER rastreado; o padrão é -1.",
      "Não transpõe o synth MIDI nem a camada de synth do Engine: muda apenas o seno gerado pelo OCTAVER.",
      "Use -1 como base segura; -2 pede um sistema de som com bastante grave. Desligue o OCTAVER para bypass." },
};

// Five EQ bands indexed by getEqHelpText. The English and Portuguese titles are the same strings,
// yet each still goes through its own language path, so the section labels follow UiLanguage.
// Indices past 4 show the AIR band.
const std::array<EntryPair, 5> eqEntries {{
    { { "EQ WEIGHT / 55 Hz",
        "Wide peak band at 55 Hz after the chain.",
        "Controls sub-bass and headroom.",
        "Make small moves with the kick." },
      { "EQ WEIGHT / 55 Hz",
        "Banda de pico larga em 55 Hz, depois de toda a cadeia, de -12 a +12 dB.",
        "Controla o subgrave e a margem de volume (headroom) da mixagem.",
        "Faça ajustes pequenos, ouvindo junto com o bumbo. Um clique duplo redefine para 0 dB." } },
    { { "EQ PUNCH / 120 Hz",
        "Peak band at 120 Hz after the chain.",
        "Controls punch and the weight of the notes.",
        "Boost for punch; cut if the low end booms." },
      { "EQ PUNCH / 120 Hz",
        "Banda de pico em 120 Hz, depois de toda a cadeia, de -12 a +12 dB.",
        "Controla o impacto e o peso das notas, a região que dá soco ao baixo.",
        "Realce para mais impacto e corte se o grave embolar ou ressoar na sala. Um clique duplo redefine para 0 dB." } },
    { { "EQ WOOD / 350 Hz",
        "Peak band at 350 Hz after the chain.",
        "Controls woody body and boxiness.",
        "Cut slightly to clear mud; boost for a vintage body." },
      { "EQ WOOD / 350 Hz",
        "Banda de pico em 350 Hz, depois de toda a cadeia, de -12 a +12 dB.",
        "Controla o corpo amadeirado e o som de caixa; em excesso deixa o baixo abafado.",
        "Corte levemente para limpar a lama e realce para um corpo vintage. Um clique duplo redefine para 0 dB." } },
    { { "EQ CLARITY / 1.2 kHz",
        "Peak band at 1.2 kHz after the chain.",
        "Controls note definition and finger attack.",
        "Boost to cut through guitars; cut to soften." },
      { "EQ CLARITY / 1.2 kHz",
        "Banda de pico em 1,2 kHz, depois de toda a cadeia, de -12 a +12 dB.",
        "Controla a definição das notas e o ataque dos dedos ou da palheta.",
        "Realce para atravessar guitarras e teclados e corte para suavizar. Um clique duplo redefine para 0 dB." } },
    { { "EQ AIR / 4.5 kHz",
        "Wide peak band at 4.5 kHz after the chain.",
        "Controls string noise, slap click and air.",
        "Boost gently for sparkle; cut to hide noise." },
      { "EQ AIR / 4.5 kHz",
        "Banda de pico larga em 4,5 kHz, depois de toda a cadeia, de -12 a +12 dB.",
        "Controla o ruído das cordas, o estalo do slap e o ar do som.",
        "Realce com cuidado para ganhar brilho e corte para esconder ruídos. Um clique duplo redefine para 0 dB." } },
}};

// Five analysis bands indexed by getAnalysisBandHelpText, from SUB upward. Any index of 5 or more
// shows the AIR band.
const std::array<EntryPair, 5> analysisBandEntries {{
    { { "SUB / 25-80 Hz",
        "Deep fundamentals and physical displacement.",
        "Too much masks the kick and consumes headroom.",
        "Check it with the kick." },
      { "SUB / 25-80 Hz",
        "Fundamentais profundas e deslocamento físico de ar, de 25 a 80 Hz.",
        "Em excesso, mascara o bumbo e consome a margem de volume da mixagem.",
        "Confira junto com o bumbo e corrija com a banda de 55 Hz do EQ. Alto-falantes pequenos quase não reproduzem esta região." } },
    { { "BODY / 80-180 Hz",
        "Punch and the weight of most fundamentals.",
        "Too little sounds thin; too much booms.",
        "Balance it with the 120 Hz EQ band." },
      { "BODY / 80-180 Hz",
        "Impacto e peso das notas, de 80 a 180 Hz, onde está a fundamental da maior parte das notas do baixo.",
        "Pouco soa fino; muito soa embolado e ressonante.",
        "Equilibre com a banda de 120 Hz do EQ e com o macro GRAVES." } },
    { { "LOW MID / 180-600 Hz",
        "Wood, body and the character of the instrument.",
        "Too much sounds boxy or muddy.",
        "Cut a little at 350 Hz if the mix clouds." },
      { "LOW MID / 180-600 Hz",
        "Madeira, corpo e caráter do instrumento, de 180 a 600 Hz.",
        "Em excesso soa como caixa fechada ou lama na mixagem.",
        "Corte um pouco com a banda de 350 Hz do EQ se a mixagem ficar turva." } },
    { { "PRESENCE / 600 Hz-2.5 kHz",
        "Definition and attack of the notes.",
        "It lets the bass be heard on small speakers.",
        "Raise it at 1.2 kHz if the bass disappears." },
      { "PRESENCE / 600 Hz-2.5 kHz",
        "Definição e ataque das notas, de 600 Hz a 2,5 kHz.",
        "É o que permite ouvir o baixo em alto-falantes pequenos e no meio das guitarras.",
        "Realce com a banda de 1,2 kHz do EQ se o baixo sumir; o macro TIMBRE também acrescenta harmônicos aqui." } },
    { { "AIR / 2.5-8 kHz",
        "String noise, slap click and brilliance.",
        "Adds sparkle but also hiss.",
        "Keep it moderate; tame it at 4.5 kHz." },
      { "AIR / 2.5-8 kHz",
        "Ruído das cordas, estalo do slap e brilho, de 2,5 a 8 kHz.",
        "Dá brilho e clareza, mas também traz ruído e chiado.",
        "Mantenha moderado; use a banda de 4,5 kHz do EQ ou uma caixa do CAB IR para domar." } },
}};

// Five analysis readout rows indexed by getAnalysisReadoutHelpText. Any index of 5 or more shows
// the DETECTED NOTE entry.
const std::array<EntryPair, 5> analysisReadoutEntries {{
    { { "INPUT LEVEL / Measured level",
        "The RMS level of the input after the INPUT gain, in dBFS.",
        "It shows how hard the chain is driven.",
        "Aim for about -18 to -12 dBFS while playing." },
      { "INPUT LEVEL / Nível medido",
        "Nível RMS da entrada depois do ganho INPUT, em dBFS, medido a cada bloco de áudio.",
        "Mostra com que força a cadeia é excitada; abaixo de -72 dBFS o VELMORA considera que não há sinal.",
        "Procure algo entre -18 e -12 dBFS tocando normalmente; ajuste o INPUT ou o ganho da interface." } },
    { { "DYNAMIC RANGE / Peak minus average",
        "The distance between peak and average level, in dB.",
        "High values mean sharp attacks; low values a compressed signal.",
        "Use it to check your touch and any compressor before VELMORA." },
      { "DYNAMIC RANGE / Pico menos média",
        "Diferença entre o pico e o nível médio (RMS) da entrada, em dB, de 0 a 30.",
        "Valores altos indicam ataques marcados, como no slap; valores baixos indicam um sinal comprimido ou muito uniforme.",
        "Use para conferir a dinâmica do seu toque e algum compressor antes do VELMORA. O LEARN TONE guarda a média." } },
    { { "NOISE FLOOR / Noise estimate",
        "A slow estimate of the level between notes, in dBFS.",
        "A high floor means hum or hiss that drive will bring up.",
        "Mute the strings and check it; lower gain or fix cables if it is high." },
      { "NOISE FLOOR / Estimativa de ruído",
        "Estimativa lenta do nível entre as notas, em dBFS, atualizada apenas nos trechos silenciosos.",
        "Um piso alto indica zumbido ou chiado, que o GRIT e o DRIVE vão evidenciar.",
        "Abafe as cordas e confira; se estiver alto, reduza o ganho, afaste-se de fontes de ruído ou verifique os cabos. O GATE ajuda entre as notas." } },
    { { "TRACKING STABILITY / Confidence",
        "How confident the pitch tracker is, in percent.",
        "High values keep the octaver and synth layer steady.",
        "Play clean single notes; adjust TRACKING if it stays low." },
      { "TRACKING STABILITY / Confiança",
        "Confiança do rastreador de nota, em porcentagem, atualizada a cada detecção.",
        "Valores altos mantêm o octaver, a camada de synth e o afinador firmes; valores baixos indicam notas instáveis ou acordes.",
        "Toque notas limpas, uma de cada vez; se continuar baixo, ajuste o TRACKING no DNA Lab." } },
    { { "DETECTED NOTE / Note and frequency",
        "The monophonic note found between roughly 28 and 420 Hz.",
        "This drives tuner, octaver and tracked synth.",
        "Let one string ring and avoid chords." },
      { "DETECTED NOTE / Nota e frequência",
        "A nota monofônica encontrada entre aproximadamente 28 e 420 Hz, com a sua frequência.",
        "É ela que conduz o afinador, o octaver e a camada de synth rastreada.",
        "Deixe uma corda soar e evite acordes; o nome segue a convenção em que o Dó central é C3." } },
}};
} // namespace

//==============================================================================
juce::String composeHelpText (const HelpEntry& englishEntry, const HelpEntry& portugueseEntry)
{
    // The Portuguese title is decoded here and the body fields inside composePortuguese, so all
    // stored UTF-8 text keeps its accents. Both entries must have non-null titles, which holds for
    // every table sent through composePair.
    if (portugueseSelected())
        return composePortuguese (portugueseEntry, juce::String::fromUTF8 (portugueseEntry.title));

    // Reached for every UiLanguage value other than 1. The stored English title is used as it is.
    return composeEnglish (englishEntry, englishEntry.title);
}

// Uses an explicit std::min instead of lastClamped. The result is the same because the table has
// exactly three entries: button 5 gives min(5, 2) = 2, the SYNTH entry.
juce::String getModeHelpText (std::size_t modeButton)
{
    // Button order: LIVE, HYBRID, then SYNTH for every other index.
    return composePair (modeEntries[std::min<std::size_t> (modeButton, 2)]);
}

// Returns the help for a macro knob using the stored titles.
juce::String getMacroHelpText (std::size_t macroKnob)
{
    return composePair (lastClamped (macroEntries, macroKnob));
}

// Returns the help for an Engine personality using the stored titles.
juce::String getEngineHelpText (std::size_t engine)
{
    return composePair (lastClamped (engineEntries, engine));
}

// The snapshot help is identical for every slot except for the letter in the title, so the title
// is built here rather than stored.
juce::String getSnapshotHelpText (std::size_t slotButton)
{
    // The slot index is clamped to 3 before being added to 'A', so the letter is always A to D.
    // Slot 2 gives 'C', and slot 7 gives min(7, 3) = 3, which is 'D'. The cast to juce_wchar lets
    // charToString build a one-character string.
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + std::min<std::size_t> (slotButton, 3)));

    // The Portuguese suffix is decoded from UTF-8 because it contains an accented letter. The body
    // comes from the Portuguese half of the shared entry.
    if (portugueseSelected())
        return composePortuguese (snapshotEntry.portuguese,
                                  "SNAPSHOT " + letter + juce::String::fromUTF8 (" / Recuperação rápida"));

    // Builds the English title from the clamped letter; slot 0 gives "SNAPSHOT A / Quick recall".
    return composeEnglish (snapshotEntry.english, "SNAPSHOT " + letter + " / Quick recall");
}

// Unlike the other getters, this one takes a signed int, so it must clamp at both ends of the
// table.
juce::String getDnaHelpText (int dnaType)
{
    // jlimit bounds the type to 0..9, so -1 shows TUBE and 12 shows ORGANIC. The size is cast to
    // int so the comparison is signed before the result is cast back to an index.
    const auto& entry = dnaEntries[(std::size_t) juce::jlimit (0, (int) dnaEntries.size() - 1, dnaType)];

    // Portuguese DNA titles already include the "DNA / " prefix, so they are used whole after
    // decoding.
    if (portugueseSelected())
        return composePortuguese (entry.portuguese, juce::String::fromUTF8 (entry.portuguese.title));

    // The English table holds only the type name, so the prefix is added here: type 3 gives "DNA /
    // SILICON".
    return composeEnglish (entry.english, juce::String ("DNA / ") + entry.english.title);
}

// Returns the help for a module's on/off and settings control. An out-of-range module index shows
// the CAB IR entry.
juce::String getModuleHelpText (std::size_t module)
{
    // This is a reference into the static table, which lives for the whole program, so it stays
    // valid in both branches below.
    const auto& entry = lastClamped (moduleEntries, module);

    // Portuguese module titles already carry their own subtitle and are used whole.
    if (portugueseSelected())
        return composePortuguese (entry.portuguese, juce::String::fromUTF8 (entry.portuguese.title));

    // The stored English title is only the module name, and the fixed suffix " / Tracked module"
    // is appended to it; index 0 gives "OCTAVER / Tracked module".
    return composeEnglish (entry.english, juce::String (entry.english.title) + " / Tracked module");
}

// Returns the help for a module's MIX knob. The body comes from the shared moduleMixEntry; the
// module name and neutral point are chosen by index.
juce::String getModuleMixHelpText (std::size_t module)
{
    // Clamps the same way as lastClamped, but keeps the index itself because it also selects from
    // moduleNeutralPercent. That array follows the same seven-module order as moduleEntries.
    const auto index = std::min (module, moduleEntries.size() - 1);
    // The English module name is the base of the title in both languages, so moduleMixEntry needs
    // no titles of its own.
    const juce::String name (moduleEntries[index].english.title);

    if (portugueseSelected())
    {
        // Only inTheSound and howToUse are read from the stored Portuguese entry; its whatItIs is
        // null and is replaced by the text built below.
        const auto& pt = moduleMixEntry.portuguese;
        // Calls the Portuguese formatter directly because the description is assembled here. For
        // example, module 1 gives the title "DRIVE MIX / Participação" and a description that
        // quotes its neutral point as 52%.
        return portuguese::composeHelpText (name + juce::String::fromUTF8 (" MIX / Participação"),
                                            juce::String::fromUTF8 ("Dimensiona a quantidade proposta pelo Engine. O ponto de fábrica, ")
                                                + juce::String (moduleNeutralPercent[index])
                                                + juce::String::fromUTF8 ("%, mantém intacta a receita original."),
                                            juce::String::fromUTF8 (pt.inTheSound),
                                            juce::String::fromUTF8 (pt.howToUse));
    }

    // The English description is the same for every module and quotes no percentage; only the
    // title changes. Index 5 gives "SPACE MIX / Participation".
    return composeEnglish (moduleMixEntry.english, name + " MIX / Participation");
}

// Returns the help for an input-stage control using the stored titles.
juce::String getInputStageHelpText (std::size_t control)
{
    return composePair (lastClamped (inputStageEntries, control));
}

// Takes no index because there is a single SUB OCTAVE control.
juce::String getSubOctaveHelpText()
{
    return composePair (subOctaveEntry);
}

// Returns the help for an EQ band; index 0 gives the 55 Hz WEIGHT band.
juce::String getEqHelpText (std::size_t band)
{
    return composePair (lastClamped (eqEntries, band));
}

// Returns the help for an analysis band using the stored titles.
juce::String getAnalysisBandHelpText (std::size_t band)
{
    return composePair (lastClamped (analysisBandEntries, band));
}

// Returns the help for an analysis readout row using the stored titles.
juce::String getAnalysisReadoutHelpText (std::size_t row)
{
    return composePair (lastClamped (analysisReadoutEntries, row));
}
