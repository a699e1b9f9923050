// The beep: silence until the user has pressed or touched something, as browsers require.
// The sound system is made at the first beep, in a task of its own, so no key waits for it,
// and suspended when quiet. A new beep replaces the one sounding, as a PC speaker's would.
'use strict';

(function (kerbwise) {
  function createSound() {
    let audio = null;
    let sounding = null;  // the oscillator of the beep now sounding
    let due = false;
    let quietTimer = 0;

    function open() {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      const active = !navigator.userActivation || navigator.userActivation.hasBeenActive;
      if (!AudioContext || !active) return null;
      try {
        return new AudioContext();
      } catch (error) {
        return null;
      }
    }

    function sound() {
      const now = audio.currentTime;
      if (sounding) sounding.stop(now);
      const tone = audio.createOscillator();
      const level = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      level.gain.setValueAtTime(0, now);
      level.gain.linearRampToValueAtTime(0.15, now + 0.005);
      level.gain.setValueAtTime(0.15, now + 0.115);
      level.gain.linearRampToValueAtTime(0, now + 0.12);
      tone.connect(level).connect(audio.destination);
      tone.start(now);
      tone.stop(now + 0.13);
      tone.onended = () => {
        if (sounding === tone) sounding = null;
      };
      sounding = tone;
    }

    function play() {
      due = false;
      audio = audio || open();
      if (!audio) return;
      audio.resume().then(sound, () => {});
      clearTimeout(quietTimer);
      quietTimer = setTimeout(() => audio.suspend(), 2000);
    }

    // Any number of beeps in one go sound as one.
    function beep() {
      if (due) return;
      due = true;
      setTimeout(play, 0);
    }

    return { beep };
  }

  kerbwise.createSound = createSound;
}(self.kerbwise = self.kerbwise || {}));
