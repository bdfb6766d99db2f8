// A machine on the falling edge: a counter with a synchronous set and an
// enable, whose carry another falling-edge machine takes.
module neg_count(input clk, input set, input step, output reg [2:0] n, output carry);
  always @(negedge clk)
    if (set) n <= 3'b111;
    else if (step) n <= n + 3'd1;
  assign carry = step & (n == 3'b111);
endmodule
