// SDL's browser audio calls these helpers of the emscripten runtime from
// its own JavaScript; naming them as dependencies keeps them in the build.
mergeInto(LibraryManager.library, {
  inkfist_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  inkfist_sdl_audio_helpers: function() {},
});
