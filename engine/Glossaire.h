// Glossary of the French words used in engine and preset names, for English-speaking readers.
//
//   Quor            the instrument's engine (CQuor)
//   Voie            voice position (0..7); in banks also a voice slot (0..31 = position + 8 * card)
//   Carte           card: one of up to four copies of the eight voice positions
//   Banque          bank of 32 identical modules; in the preset tree a sub-bank
//   Fichier         (preset tree) bank;  Instrument: preset
//   Parametrage     handling one control message (record + code)
//   Synthese        render one block;  Echantillon: sample;  Sortie / Entree: output / input
//   Garde           guard: elements of the previous block kept before a buffer's data pointer
//   Bloc            block of B samples;  Fifo: first-in first-out buffer
//   ChgtFreq(Ech)   sample-rate change;  Fin: shut-down (release what Init allocated)
//   Oscillateur, Filtrage (filter), Adsr (envelope), SuperMixe (voice mixer), Vca (amplifier),
//   Lfo, LfoPoly (per-voice LFOs), Matrice (modulation matrix), RingMod, Chorus, Delai (delay),
//   ExpWha (expression and wah stage), GestionFifo (delay line), LfoSin (table sine LFO)
//   Cordon          patch cord;  Connexion: cord in the engine's connection table
//   Touche          key;  Enfoncee: held down;  Tenue: held;  Accord: chord
//   Lecture / Ecriture   read / write
//   Libere          release / unbind;  Lie / SetAdr...: bind;  GetAdrOutput: hand out an output
//   Etat            state;  Sonne / Muet: sounding (16) / silent (18)
//   Lissage         smoothing;  Coef: coefficient
//   Moteur          engine
