// Linked after the module's own code (--post-js), before its WebAssembly is instantiated.
//
// C++ exceptions in this build are caught in JavaScript: a call inside a try block goes
// through an invoke_ wrapper, which notes the stack pointer on entry and puts it back when an
// exception lands there. A key wait sleeps with Asyncify: the WebAssembly stack is unwound
// into a buffer and later rewound, and rewinding calls every wrapper on the way again, so a
// wrapper notes the stack pointer of the sleep, deeper than its own. A restart thrown after a
// sleep would then leave the stack that much deeper, every time. These wrappers remember each
// entry's stack pointer across the sleep and put that one back however the call ends.
(function () {
  const live = [];    // entry stack pointers of the invoke_ calls running now, innermost last
  const asleep = [];  // those of the calls unwound by a sleep, outermost last

  function keepingStack(invoke) {
    return function () {
      if (Asyncify.state === Asyncify.State.Rewinding) {
        live.push(asleep.pop());
      } else {
        live.push(stackSave());
      }
      let unwound = false;
      try {
        const result = invoke.apply(null, arguments);
        unwound = Asyncify.state === Asyncify.State.Unwinding;
        return result;
      } finally {
        if (unwound) {
          asleep.push(live.pop());
        } else {
          stackRestore(live.pop());
        }
      }
    };
  }

  for (const name of Object.keys(asmLibraryArg)) {
    const value = asmLibraryArg[name];
    if (typeof value === 'function' && value.name.startsWith('invoke_')) {
      asmLibraryArg[name] = keepingStack(value);
    }
  }
}());
