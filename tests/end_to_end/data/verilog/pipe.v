// Two modules, one instantiated twice: a register stage with an enable and
// a synchronous reset, and a two-stage pipeline of it with a parity bit.
module stage(input clk, input en, input srst, input [1:0] d, output reg [1:0] q);
  always @(posedge clk)
    if (srst) q <= 2'b01;
    else if (en) q <= d;
endmodule
module pipe(input clk, input en, input srst, input [1:0] word, output [1:0] out, output parity);
  wire [1:0] mid;
  stage first(.clk(clk), .en(en), .srst(srst), .d(word), .q(mid));
  stage second(.clk(clk), .en(en), .srst(srst), .d(mid ^ 2'b10), .q(out));
  assign parity = ^out;
endmodule
