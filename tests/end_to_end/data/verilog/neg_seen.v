// Counts the carries of neg_count on the falling edge; its registers have
// no reset value but the flag, reset asynchronously (active low).
module neg_seen(input clk, input rst_n, input carry, output reg seen, output reg [1:0] carries);
  always @(negedge clk or negedge rst_n)
    if (!rst_n) seen <= 1'b0;
    else if (carry) seen <= 1'b1;
  always @(negedge clk)
    if (carry) carries <= carries + 2'd1;
endmodule
