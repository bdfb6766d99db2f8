// Where each kind of signal lies among an automaton's variables: five
// blocks one after the other, states, next states, inputs, outputs and
// locals, so that the next state of state i is variable S + i and output i
// is variable 2S + I + i (S states, I inputs).
#ifndef FSMFUSE_AUTOMATON_BLOCK_LAYOUT_H
#define FSMFUSE_AUTOMATON_BLOCK_LAYOUT_H

struct block_layout {
  enum block { state, next_state, input, output, local, outside };

  long states, inputs, outputs, locals;

  // Of anything that counts its signals as the declarations and the
  // automaton do (nb_state, nb_input, nb_output, nb_local).
  template <class Machine>
  static block_layout of(const Machine& m) {
    return {m.nb_state, m.nb_input, m.nb_output, m.nb_local};
  }

  long first(block b) const {
    switch (b) {
      case state: return 0;
      case next_state: return states;
      case input: return 2 * states;
      case output: return 2 * states + inputs;
      case local: return 2 * states + inputs + outputs;
      default: return size();
    }
  }
  long size() const { return 2 * states + inputs + outputs + locals; }
  // The block variable `index` lies in, and its place there.
  block block_of(long index) const {
    if (index < 0) return outside;
    if (index < states) return state;
    if (index < 2 * states) return next_state;
    if (index < first(output)) return input;
    if (index < first(local)) return output;
    return index < size() ? local : outside;
  }
  long place(long index) const { return index - first(block_of(index)); }
  bool in(block b, long index) const { return block_of(index) == b; }
};

#endif
