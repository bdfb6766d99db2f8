// Feeds pipe: a counter whose low bits are the word, with an enable that
// the pipeline's parity holds back every other cycle; set synchronously.
// wrapped tells when the counter's top bit meets the pipeline's.
module pipe_feed(input clk, input go, input parity, input [1:0] out,
                 output [1:0] word, output en, output srst, output wrapped);
  reg [2:0] n;
  reg hold = 1'b0;
  always @(posedge clk) begin
    if (!go) n <= 3'b111;
    else n <= n + {2'b00, ~hold};
    hold <= parity & ~hold;
  end
  assign word = n[1:0] ^ out;
  assign en = ~hold;
  assign srst = ~go;
  assign wrapped = n[2] & out[1];
endmodule
