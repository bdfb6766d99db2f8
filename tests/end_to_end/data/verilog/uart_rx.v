// The receiving end of uart_tx: it samples the serial line tx while the
// transmitter says busy, and shows the byte once the stop bit comes. Its
// reset is asynchronous and active high; the byte register has none.
module uart_rx(input clk, input rst, input tx, input busy,
               output reg [7:0] rx_byte, output reg rx_valid);
  reg [7:0] shift;
  reg [3:0] count;
  reg active;
  always @(posedge clk or posedge rst)
    if (rst) begin
      active <= 1'b0;
      count <= 4'd0;
      rx_valid <= 1'b0;
    end else begin
      rx_valid <= 1'b0;
      if (!active) begin
        if (busy && !tx) begin
          active <= 1'b1;
          count <= 4'd0;
        end
      end else if (count == 4'd8) begin
        active <= 1'b0;
        rx_valid <= tx;
      end else
        count <= count + 4'd1;
    end
  always @(posedge clk) begin
    if (active && count != 4'd8) shift <= {tx, shift[7:1]};
    if (active && count == 4'd8 && tx) rx_byte <= shift;
  end
endmodule
